/*
 * Checks how raw bytes become translated chunks: CR LF pairs turn into LF, a 0x1A ends the text,
 * and lines too long for one chunk are split. A test wraps its input in a MemorySource, readingOf
 * drains a ChunkReader over it, and the resulting list of cuts is compared with the expected one.
 * The same inputs are repeated with small or uneven reads, since the cuts must not depend on where
 * a read happens to stop. The last tests hold countLines to the number of chunks that complete a
 * line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "check/read/chunk_reader.h"
#include "check/scan/scan.h"
#include "memory_source.h"

namespace {

// One chunk after translation. A line too long for one chunk gives several cuts, and just the last
// of them has completesLine set. The last line of a text is complete even without an LF.
struct Cut {
  std::string bytes;
  bool completesLine;
  bool operator==(const Cut& other) const {
    return bytes == other.bytes && completesLine == other.completesLine;
  }
};

// Prints the size in place of the bytes, because a cut can hold 65534 of them and would swamp a
// failure message.
std::ostream& operator<<(std::ostream& out, const Cut& cut) {
  return out << "{" << cut.bytes.size() << " bytes, " << (cut.completesLine ? "complete" : "part")
             << "}";
}

// A chunk keeps its LF as a flag apart from its text, so the LF is put back here. For "ab\r\n" the
// text is "ab" with textLength 2, the cut becomes "ab\n", and length() must say 3.
void addCut(std::vector<Cut>& cuts, const Chunk& chunk) {
  std::string translated(chunk.text, chunk.textLength);
  if (chunk.hasLineFeed) translated += '\n';
  EXPECT_EQ(translated.size(), chunk.length());
  cuts.push_back({translated, chunk.completesLine});
}

// How a text was read: the chunks, whether a 0x1A ended it early, and the reads made.
struct Reading {
  std::vector<Cut> cuts;
  bool stoppedAtMark = false;
  int reads = 0;
  // Comparing the reads too means two walks are equal only if neither asked the source for more
  // than the other did.
  bool operator==(const Reading& other) const {
    return cuts == other.cuts && stoppedAtMark == other.stoppedAtMark && reads == other.reads;
  }
};

// Counts the reads of the source it stands for.
class CountingSource : public ByteSource {
 public:
  // Keeps a reference, so the wrapped source must outlive this object.
  explicit CountingSource(ByteSource& source) : source_(source) {}
  // Counts before passing the call on, so a read that returns the end or an error is included.
  long read(char* into, std::size_t capacity) override {
    ++reads;
    return source_.read(into, capacity);
  }
  int errorNumber() const override { return source_.errorNumber(); }
  int reads = 0;

 private:
  ByteSource& source_;
};

// The chunks of the text as the checker sees them: the reader's spans, and the lines of
// each span cut as the line buffer would hold them. A walk that `findsMark` looks for
// the 0x1A in the spans of lines itself, as the window walk does.
Reading readingOf(ByteSource& raw, int* readError = nullptr, bool findsMark = false) {
  std::vector<char> block(readBlockSize);
  CountingSource source(raw);
  ChunkReader reader(source, block.data(), false, MarkReading{true, findsMark});
  Reading reading;
  std::vector<Cut>& cuts = reading.cuts;
  Span span;
  while (reader.next(span)) {
    std::size_t length = static_cast<std::size_t>(span.end - span.begin);
    // A span of another kind is a piece of a line without its LF and makes exactly one cut, so it
    // needs no search for line ends.
    if (span.kind != Span::lines) {
      EXPECT_EQ(std::memchr(span.begin, '\n', length), nullptr) << "only lines hold an LF";
      EXPECT_EQ(std::memchr(span.begin, 0x1A, length), nullptr) << "no end mark is handed out";
      addCut(cuts, chunkOfSpan(span));
      continue;
    }
    EXPECT_EQ(span.end[-1], '\n') << "a span of lines ends with one";
    // In "ab\ncd\x1A" the mark is at offset 5 and the last LF before it at 2, so the span shrinks
    // to "ab\n". The "cd" is not cut here: it has to come from a later next(), once endTextAt has
    // told the reader where the text ends.
    if (const void* mark = findsMark ? std::memchr(span.begin, 0x1A, length) : nullptr) {
      const char* at = static_cast<const char*>(mark);
      const char* linesEnd = reader.endTextAt(at);
      const char* lineFeed =
          findLastByte(span.begin, static_cast<std::size_t>(at - span.begin), '\n');
      // With no LF before the mark the span becomes empty and the loop below adds nothing.
      span.end = lineFeed != nullptr ? lineFeed + 1 : span.begin;
      EXPECT_EQ(linesEnd, span.end) << "the lines end after the last LF before the mark";
    }
    EXPECT_EQ(std::memchr(span.begin, 0x1A, static_cast<std::size_t>(span.end - span.begin)),
              nullptr);
    for (const char* start = span.begin; start < span.end;) {
      // Never null: the span still ends just after an LF, whether or not it was shortened above.
      const char* lineFeed = static_cast<const char*>(
          std::memchr(start, '\n', static_cast<std::size_t>(span.end - start)));
      Chunk chunk = chunkOfLine(start, lineFeed + 1);
      addCut(cuts, chunk);
      // After a part, move on by its text alone, so the rest of the line is cut next. For 65534
      // bytes and CR LF, the second pass starts at the CR and yields the lone "\n" chunk.
      start = chunk.completesLine ? lineFeed + 1 : start + chunk.textLength;
    }
  }
  // Asked only after next() has returned false, when the whole text has been walked.
  if (readError != nullptr) *readError = reader.readError();
  reading.stoppedAtMark = reader.stoppedAtMark();
  reading.reads = source.reads;
  return reading;
}

std::vector<Cut> cutsOf(ByteSource& source, int* readError = nullptr) {
  return readingOf(source, readError).cuts;
}

std::vector<Cut> cutsOf(const std::string& text, std::vector<std::size_t> pieces = {}) {
  MemorySource source(text, std::move(pieces));
  return cutsOf(source);
}

std::string repeated(std::size_t count, char byte = 'x') {
  return std::string(count, byte);
}

TEST(ChunkReader, TranslatesTextMode) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<Cut> expected;
  };
  // Literals are split after \x1A where a hex digit follows, because the escape would otherwise
  // take in the "ef" or "abc" as well. The NUL case passes its length, as the string would
  // otherwise end at the NUL.
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"CR LF is one LF", "ab\r\ncd\r\n", {{"ab\n", true}, {"cd\n", true}}},
      {"lone CR stays", "a\rb\n", {{"a\rb\n", true}}},
      {"CR CR LF keeps the first CR", "a\r\r\n", {{"a\r\n", true}}},
      {"last byte CR stays", "a\nb\r", {{"a\n", true}, {"b\r", true}}},
      {"CR before the end mark stays", "a\r\x1A\n", {{"a\r", true}}},
      {"end mark mid-line ends the text",
       "ab\ncd\x1A"
       "ef\n",
       {{"ab\n", true}, {"cd", true}}},
      {"end mark first gives nothing",
       "\x1A"
       "abc\n",
       {}},
      {"end mark after LF", "ab\n\x1A", {{"ab\n", true}}},
      {"NUL is an ordinary byte", std::string("a\0b\n", 4), {{std::string("a\0b\n", 4), true}}},
      {"last line without LF", "a\nbc", {{"a\n", true}, {"bc", true}}},
      {"empty lines", "\n\r\n", {{"\n", true}, {"\n", true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cutsOf(c.input), c.expected) << c.name;
    // One byte per read puts every block boundary between a CR and its LF somewhere.
    EXPECT_EQ(cutsOf(c.input, {1}), c.expected) << c.name << ", one byte per read";
  }
}

TEST(ChunkReader, CutsLongLinesAtTheBufferCapacity) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<Cut> expected;
  };
  const std::string full = repeated(chunkCapacity);
  // The limit applies to translated bytes, LF included: 65533 and CR LF are 65535 raw bytes but
  // fit as 65534. A full chunk is complete only if the text ends right after it; with an LF still
  // to come it is a part.
  const std::vector<Case> cases = {
      {"65533 and LF: one chunk", repeated(65533) + "\n", {{repeated(65533) + "\n", true}}},
      {"65533, CR LF: one chunk", repeated(65533) + "\r\n", {{repeated(65533) + "\n", true}}},
      {"65534 and LF: a part, then the LF",
       full + "\nz\n",
       {{full, false}, {"\n", true}, {"z\n", true}}},
      {"65534, CR LF: the pair is the LF chunk", full + "\r\n", {{full, false}, {"\n", true}}},
      {"65534 at the end: complete", full, {{full, true}}},
      {"65535 and LF", full + "y\n", {{full, false}, {"y\n", true}}},
      {"twice 65534 with LF",
       full + repeated(65533) + "\n",
       {{full, false}, {repeated(65533) + "\n", true}}},
      {"three parts", full + full + "ab", {{full, false}, {full, false}, {"ab", true}}},
      {"65534 then end mark",
       full + "\x1A"
              "more",
       {{full, true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cutsOf(c.input), c.expected) << c.name;
    EXPECT_EQ(cutsOf(c.input, {4093, 1, 65535}), c.expected) << c.name << ", odd reads";
  }
}

TEST(ChunkReader, AWalkThatFindsTheEndMarkSeesTheSameTextAndReads) {
  const std::string full = repeated(chunkCapacity);
  std::vector<std::string> inputs = {
      "ab\ncd\x1A"
      "ef\n",
      "\x1A"
      "abc\n",
      "ab\n\x1A",
      "a\r\x1A\n",
      "ab\x1A",
      "ab\ncd\n\x1A\x1A",
      full +
          "\x1A"
          "more",
      full + "ab\x1A",
      full + "\nxy\x1A\n",
      repeated(chunkCapacity + 1) + "\x1A",
      repeated(200000) + "\n\x1A" + "z",
      repeated(131070) + "\n\x1A",
      repeated(131071) + "\x1A" + "\n",
      "no mark\n",
      "no mark"};
  // Marks at random places among short lines, long ones and CR LF pairs.
  std::mt19937 random(5);
  // The generator has a fixed seed, so each run builds the same 40 texts.
  for (int text = 0; text < 40; ++text) {
    std::string bytes;
    while (bytes.size() < 300000) {
      // About one line in eight may reach 69999 bytes, which is past the chunk capacity, so some
      // lines are split.
      std::size_t length = random() % 8 == 0 ? random() % 70000 : random() % 20;
      bytes += repeated(length, static_cast<char>('a' + random() % 26));
      bytes += random() % 4 == 0 ? "\r\n" : "\n";
    }
    // Texts 0, 10, 20 and 30 keep no mark. In the others the mark overwrites a byte, which may be
    // the CR or LF of a line end.
    if (text % 10 != 0) bytes[random() % bytes.size()] = 0x1A;
    inputs.push_back(bytes);
  }
  for (const std::string& input : inputs) {
    for (const std::vector<std::size_t>& pieces :
         {std::vector<std::size_t>{}, {1}, {4093, 1, 65535}, {70000, 3}}) {
      // One byte per read would cost over 100000 reads for each walk of these inputs.
      if (input.size() > 100000 && pieces == std::vector<std::size_t>{1}) continue;
      // Each walk uses up its source, so the two need their own.
      MemorySource plain(input, pieces), walked(input, pieces);
      Reading expected = readingOf(plain);
      Reading found = readingOf(walked, nullptr, true);
      EXPECT_TRUE(found == expected)
          << input.size() << " bytes, " << pieces.size() << " pieces: " << found.cuts.size()
          << " cuts, " << found.reads << " reads; expected " << expected.cuts.size() << ", "
          << expected.reads;
    }
  }
}

// The source fails with EIO once its text has been handed out. The unfinished "two" must still
// arrive, as a complete last line.
TEST(ChunkReader, ReadErrorEndsTheTextAfterWhatWasRead) {
  MemorySource source("one\ntwo", {}, true);
  int error = 0;
  EXPECT_EQ(cutsOf(source, &error), (std::vector<Cut>{{"one\n", true}, {"two", true}}));
  EXPECT_EQ(error, EIO);
}

// Whether a CR stays depends on the next byte, and here an error comes in its place, so the CR
// must be kept as text.
TEST(ChunkReader, LastCrStaysWhenAReadErrorEndsTheText) {
  MemorySource source("a\r", {}, true);
  int error = 0;
  EXPECT_EQ(cutsOf(source, &error), (std::vector<Cut>{{"a\r", true}}));
  EXPECT_EQ(error, EIO);
}

TEST(CountLines, AgreesWithTheChunksThatCompleteALine) {
  const std::string full = repeated(chunkCapacity);
  const std::vector<std::string> inputs = {"",
                                           "a",
                                           "a\n",
                                           "a\nb",
                                           "\n\n",
                                           "a\r",
                                           "a\r\n",
                                           "a\x1A"
                                           "b\n",
                                           "\x1A",
                                           full,
                                           full + "\n",
                                           full + full,
                                           std::string("\0\0\n\0", 4),
                                           "x\n\x1A"
                                           "y\n"};
  for (const std::string& input : inputs) {
    MemorySource forChunks(input);
    std::int64_t complete = 0;
    // Adds 1 for a cut that completes a line and 0 for a part, so a full chunk followed by its LF
    // counts as one line.
    for (const Cut& cut : cutsOf(forChunks)) complete += cut.completesLine;
    // Reads of 7 bytes make the count cross read boundaries that the chunk walk does not have.
    MemorySource forCount(input, {7});
    std::vector<char> block(readBlockSize);
    FileOutcome count = countLines(forCount, block.data());
    EXPECT_EQ(count.lines, complete) << "input of " << input.size() << " bytes";
    EXPECT_EQ(count.readError, 0);
  }
}

TEST(CountLines, ReportsAReadError) {
  MemorySource source("a\nb\nc", {2}, true);
  std::vector<char> block(readBlockSize);
  FileOutcome count = countLines(source, block.data());
  // Two LFs give two lines, and the "c" read before the error counts as the third.
  EXPECT_EQ(count.lines, 3);
  EXPECT_EQ(count.readError, EIO);
}

}  // namespace
