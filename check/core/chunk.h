// What one line read returns: a line, or a piece of one, as the line buffer holds it,
// and where every piece of a long line is cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The most bytes one chunk holds: the 64 KB line buffer less its terminator.
constexpr std::size_t chunkCapacity = 65534;

// The bytes of the chunk's line just before and just after it, where it was cut from a
// longer line: a character that the cut splits is whole again across them.
struct CutContext {
  static constexpr std::size_t width = 3;  // a UTF-8 sequence has at most 3 more bytes
  char before[width];
  std::uint8_t beforeLength;
  const char* after;  // the line's bytes that follow the chunk, read, not yet handed out
  std::uint8_t afterLength;
};

// `text` points at the bytes as read; the line end, when there is one, follows them in
// the file as LF or as CR LF, and counts as one byte.
struct Chunk {
  const char* text;
  std::size_t textLength;      // bytes before the line end, the same in the file and translated
  bool hasLineFeed;            // the chunk ends with its line's end
  bool completesLine;          // false for a full piece that more of its line follows
  bool crLf = false;           // its line end is a CR LF pair
  bool isFirstChunk = false;   // the first chunk of the file's text, when a rule asks for it
  bool byteOrderMark = false;  // it opens the text, and the file starts with a byte order mark
  CutContext cut{};            // filled when a rule asks for it

  // The chunk's length after the translation, its LF counted.
  std::size_t length() const { return textLength + (hasLineFeed ? 1 : 0); }
  // An empty text starts with its LF.
  unsigned char firstByte() const {
    return textLength > 0 ? static_cast<unsigned char>(text[0]) : '\n';
  }
};

// A full piece of a line that goes on, and the bytes of its line read after it.
inline Chunk pieceOfLine(const char* start, const char* lineEnd) {
  Chunk piece{start, chunkCapacity, false, false};
  piece.cut.after = start + chunkCapacity;
  std::size_t rest = static_cast<std::size_t>(lineEnd - piece.cut.after);
  piece.cut.afterLength =
      static_cast<std::uint8_t>(rest < CutContext::width ? rest : CutContext::width);
  return piece;
}

// The chunk at `start` of a line whose LF is lineEnd[-1]: the rest of the line, or
// a full piece of it when the rest does not fit.
inline Chunk chunkOfLine(const char* start, const char* lineEnd) {
  std::size_t raw = static_cast<std::size_t>(lineEnd - start);
  bool pairedCr = raw >= 2 && lineEnd[-2] == '\r';
  std::size_t textLength = raw - (pairedCr ? 2 : 1);
  // A full piece never reaches the CR of the line's CR LF, so it is text throughout.
  if (textLength + 1 > chunkCapacity) return pieceOfLine(start, lineEnd);
  // Built in one go: flags stored one by one and then copied whole stall the processor.
  return Chunk{start, textLength, true, true, pairedCr};
}

// Hands the chunks of the line from `start` to `lineEnd`, just after its LF, to `visit`:
// its full pieces, then the rest. Stops where `visit` returns false, and then says so.
// Inlined, so that the walk's check of a line stays one loop.
template <class Visit>
[[gnu::always_inline]] inline bool visitChunksOfLine(const char* start, const char* lineEnd,
                                                     Visit&& visit) {
  for (;;) {
    Chunk chunk = chunkOfLine(start, lineEnd);
    if (!visit(chunk)) return false;
    if (chunk.completesLine) return true;
    start += chunk.textLength;
  }
}

// Whether the text's first line end is a CR LF pair, given its first span of lines. Its
// first LF is there, since such a span ends with one, and the CR of a pair stays with
// its LF in the same span.
inline bool isCrLfAtFirstEnd(const char* begin, const char* end) {
  const void* found = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
  const char* lineFeed = static_cast<const char*>(found);
  return lineFeed != nullptr && lineFeed > begin && lineFeed[-1] == '\r';
}
