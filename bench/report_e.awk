# Prints the bytes that "quibra.com -e FILE" prints, for one file without NUL bytes
# whose lines all end in LF: the reference for the "almost every line" benchmark.
BEGIN { ORS = ""; capacity = 65534 }
FNR == 1 { printf "\r\n%s\r\n", FILENAME }
{
  text = $0
  sub(/\r$/, "", text)          # CR LF reads as LF
  left = length(text) + 1       # the LF counted
  while (left > capacity) {     # a long line comes in full chunks, then the rest
    report(substr(text, 1, capacity), 1)
    text = substr(text, capacity + 1)
    left -= capacity
  }
  report(text, 0)
}
function report(chunk, overLong) {
  if (substr(chunk, 1, 1) ~ /^[A-Za-z]$/) return
  printf "\r\n%5d    %-60s\r\n           + non-english letter", FNR, substr(chunk, 1, 60)
  if (overLong) printf "\r\n           + exceed size"
}
END { printf "\r\n\r\n*** %12d line(s) total\r\n\r\n", FNR }
