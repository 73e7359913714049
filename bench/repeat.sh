# Sourced by the bench scripts: repeat_to_size FILE COPY BYTES repeats FILE into COPY
# until the copy holds about BYTES.
repeat_to_size() {
  local size count
  size="$(stat -c %s "$1")"
  count=$(( ($3 + size - 1) / size ))
  for _ in $(seq "$count"); do cat "$1"; done > "$2"
}
