// Owns what each mend does to a line, and which lines each judges: those that the check
// judges, so that a check after the mends finds none of their faults.
#include "line_mender.h"

#include <cstring>
#include <string>

#include "check/core/chunk.h"
#include "check/core/digits.h"
#include "check/hunspell/dictionary_entry.h"
#include "check/rules/predicates.h"
#include "check/rules/report_rules.h"
#include "check/text/byte_classes.h"
#include "check/text/utf8.h"
#include "platform/system.h"

namespace {

constexpr char utf8Mark[] = "\xEF\xBB\xBF";
constexpr std::size_t markLength = 3;

// The letters of the rules that have a mend; the count line's rule has none.
constexpr char mendedLetters[] = "TWVNIZDBF";

bool startsWithUtf8Mark(const char* bytes, std::size_t length) {
  return length >= markLength && std::memcmp(bytes, utf8Mark, markLength) == 0;
}

bool startsWithUtf16Mark(const char* bytes, std::size_t length) {
  return length >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

// The encoding that writes a single-byte reading's characters: a classic code page's own
// decoded twin. UTF-8 writes none: a line that is not UTF-8 there has no one mend.
bool writingEncoding(InputEncoding reading, InputEncoding& writing) {
  switch (reading) {
    case InputEncoding::Utf8:
      return false;
    case InputEncoding::Classic1251:
      writing = InputEncoding::Windows1251;
      return true;
    case InputEncoding::Classic866:
      writing = InputEncoding::Ibm866;
      return true;
    case InputEncoding::ClassicKoi8:
      writing = InputEncoding::Koi8R;
      return true;
    default:
      writing = reading;
      return true;
  }
}

}  // namespace

RuleSet mendedRules() {
  RuleSet rules = ruleBit(countRule);
  for (const char* letter = mendedLetters; *letter != '\0'; ++letter) {
    rules |= ruleBit(ruleIndex(static_cast<unsigned char>(*letter)));
  }
  return rules;
}

MendRules mendsOf(RuleSet rules) {
  auto on = [rules](char letter) {
    return (rules & ruleBit(ruleIndex(static_cast<unsigned char>(letter)))) != 0;
  };
  MendRules mends;
  mends.trailing = on('T');
  mends.leading = on('W');
  mends.encoding = on('V');
  mends.crLf = on('N');
  mends.lineEnds = on('I');
  mends.empty = on('Z');
  mends.duplicates = on('D');
  mends.byteOrderMark = on('B');
  mends.finalLineEnd = on('F');
  mends.countLine = (rules & ruleBit(countRule)) != 0;
  return mends;
}

bool MendSink::unchanged(const char* bytes, std::size_t length, std::int64_t lines) {
  const char* end = bytes + length;
  for (; lines > 0; --lines) {
    const char* lineFeed =
        static_cast<const char*>(std::memchr(bytes, '\n', static_cast<std::size_t>(end - bytes)));
    const char* next = lineFeed != nullptr ? lineFeed + 1 : end;
    LineBytes line{bytes, static_cast<std::size_t>(next - bytes)};
    if (!this->line(line, line, false)) return false;
    bytes = next;
  }
  return true;
}

bool ChangedTexts::add(const char* text, std::size_t length, std::int64_t line) {
  std::int64_t first = texts_.find(text, length, line);
  if (first == 0) hashes_.push_back(hashOfText(text, length));
  return first >= 0;
}

// Both of a text's bits lie in one word of the filter, so that a look costs one fetch.
std::uint64_t ChangedTexts::bitsOf(std::uint64_t hash) {
  return (std::uint64_t{1} << (hash & 63)) | (std::uint64_t{1} << ((hash >> 6) & 63));
}

void ChangedTexts::seal() {
  std::size_t words = 1;
  while (words * 64 < hashes_.size() * 16) words *= 2;
  filter_.assign(words, 0);
  mask_ = words - 1;
  for (std::uint64_t hash : hashes_) filter_[(hash >> 32) & mask_] |= bitsOf(hash);
  hashes_.clear();
  hashes_.shrink_to_fit();
}

bool ChangedTexts::mayHold(std::uint64_t hash) const {
  std::uint64_t bits = bitsOf(hash);
  return (filter_[(hash >> 32) & mask_] & bits) == bits;
}

bool ChangedTexts::contains(const char* text, std::size_t length) const {
  return !filter_.empty() && mayHold(hashOfText(text, length)) && texts_.contains(text, length);
}

LineBuffer::~LineBuffer() {
  platform::releaseMemory(data_);
}

char* LineBuffer::room(std::size_t length) {
  if (length <= capacity_) return data_;
  std::size_t capacity = capacity_ < 256 ? 256 : capacity_;
  while (capacity < length) capacity *= 2;
  char* grown = static_cast<char*>(platform::allocateMemory(capacity));
  if (grown == nullptr) return nullptr;
  // What it held stays: a line gathered across blocks grows in it.
  if (capacity_ > 0) std::memcpy(grown, data_, capacity_);
  platform::releaseMemory(data_);
  data_ = grown;
  capacity_ = capacity;
  return data_;
}

bool LineMender::opensFile(const char*& line, std::size_t& length) {
  if (startsWithUtf16Mark(line, length)) {
    refusal_ = "it starts with a UTF-16 byte order mark, so it is no list of lines to mend";
    return false;
  }
  if (!startsWithUtf8Mark(line, length)) return true;
  // The mark goes with B. Else it stays where the check passes over it (UTF-8 and a
  // dictionary's count line), before the line; elsewhere it is line 1's text.
  if (rules_.byteOrderMark) {
    changed_ = true;
  } else if (reading_.encoding == InputEncoding::Utf8 || reading_.dictionary) {
    markPending_ = true;
  } else {
    return true;
  }
  line += markLength;
  length -= markLength;
  return true;
}

bool LineMender::take(const char* line, std::size_t length) {
  if (outOfMemory_ || refusal_ != nullptr) return false;
  LineBytes raw{line, length};
  // In a classic code page the text ends at a 0x1A: what follows it would be lost.
  if (endsTextAtMark(reading_.encoding) && std::memchr(line, 0x1A, length) != nullptr) {
    refusal_ =
        "its text ends at a 0x1A byte before the file does, so the bytes after it would be lost";
    return false;
  }
  if (lines_ == 0 && !opensFile(line, length)) return false;
  Text text{line, length, End::none};
  if (text.length > 0 && text.bytes[text.length - 1] == '\n') {
    bool pairedCr = text.length >= 2 && text.bytes[text.length - 2] == '\r';
    text.end = pairedCr ? End::crLf : End::lf;
    text.length -= pairedCr ? 2 : 1;
  }
  if (lines_ == 0) firstEnd_ = text.end;
  ++lines_;
  if (!reading_.dictionary) return mendLine(text, raw);
  if (lines_ == 1) {
    // Line 1 that holds no count is an entry, and a count goes before it.
    if (!rules_.countLine || countOnLine(text.bytes, text.length) >= 0)
      return takeCountLine(text, raw);
    countAdded_ = true;
    // Line 1 becomes an entry that the check's D never judged: D judges anew from here.
    copiesKnown_ = false;
    char digits[24];
    std::size_t count =
        static_cast<std::size_t>(formatNumber(digits, count_ < 0 ? 0 : count_, 0) - digits);
    if (!emit(LineBytes{nullptr, 0}, Text{digits, count, fileEnd()})) return false;
  }
  if (isCommentLine(text.bytes, text.length)) return emit(raw, text);
  return mendLine(text, raw);
}

bool LineMender::takeCountLine(const Text& text, LineBytes raw) {
  Text count = text;
  // With N and I every line end becomes LF, the one that the others are judged against too.
  if (rules_.crLf && rules_.lineEnds && count.end == End::crLf) count.end = End::lf;
  std::int64_t written = countOnLine(text.bytes, text.length);
  if (!rules_.countLine || count_ < 0 || written == count_) return emit(raw, count);
  std::size_t digits = 0;
  while (digits < text.length && text.bytes[digits] >= '0' && text.bytes[digits] <= '9') ++digits;
  char* into = encoded_.room(24 + text.length - digits);
  if (into == nullptr) {
    outOfMemory_ = true;
    return false;
  }
  char* end = formatNumber(into, count_, 0);
  std::memcpy(end, text.bytes + digits, text.length - digits);
  count.bytes = into;
  count.length = static_cast<std::size_t>(end - into) + text.length - digits;
  return emit(raw, count);
}

void LineMender::stripBlanks(Text& text) const {
  if (rules_.trailing) {
    while (text.length > 0 && isBlank(static_cast<unsigned char>(text.bytes[text.length - 1])))
      --text.length;
  }
  if (rules_.leading) {
    while (text.length > 0 && isBlank(static_cast<unsigned char>(text.bytes[0]))) {
      ++text.bytes;
      --text.length;
    }
  }
}

namespace {

// Writes the UTF-8 text in the single-byte encoding into `into`, which has room for
// `length` bytes, and counts them; false when a character is none that it writes.
bool encodeText(const char* text, std::size_t length, InputEncoding writing, char* into,
                std::size_t& written) {
  written = 0;
  for (std::size_t at = 0; at < length; ++written) {
    int sequence = wellFormedLength(text + at, length - at);
    unsigned char byte;
    if (sequence == 0 || !byteOfCharacter(codePointOf(text + at, sequence), writing, byte))
      return false;
    into[written] = static_cast<char>(byte);
    at += static_cast<std::size_t>(sequence);
  }
  return true;
}

// V's one mend of a UTF-8 line: the line in the reading's single-byte encoding, into
// `into` (room for `length` bytes), a mark that opens the text kept for B. False where no
// one mend settles it: a character that the encoding lacks, or bytes that read as UTF-8
// again, as "Рџ" written in Windows-1251 is the UTF-8 of "П".
bool encodeLine(const char* text, std::size_t length, InputEncoding reading, bool opensText,
                char* into, std::size_t& written) {
  InputEncoding writing;
  if (!writingEncoding(reading, writing)) return false;
  std::size_t kept = opensText && startsWithUtf8Mark(text, length) ? markLength : 0;
  std::memcpy(into, text, kept);
  if (!encodeText(text + kept, length - kept, writing, into + kept, written)) return false;
  written += kept;
  Chunk encoded{into, written, true, true};
  encoded.isFirstChunk = opensText;
  return !hasWrongEncoding(encoded, reading);
}

}  // namespace

bool mendsEncoding(const char* text, std::size_t length, InputEncoding reading) {
  std::string encoded(length, '\0');
  std::size_t written;
  return encodeLine(text, length, reading, true, &encoded[0], written);
}

bool LineMender::writesInEncoding(Text& text) {
  if (reading_.encoding == InputEncoding::Utf8) return true;
  if (findHighByte(text.bytes, text.length) == nullptr) return true;
  Chunk chunk{text.bytes, text.length, text.end != End::none, true};
  chunk.isFirstChunk = lines_ == 1;
  if (!hasWrongEncoding(chunk, reading_.encoding)) return true;
  char* into = encoded_.room(text.length);
  if (into == nullptr) {
    outOfMemory_ = true;
    return false;
  }
  std::size_t written;
  // A line that no one mend settles stays as it is.
  if (!encodeLine(text.bytes, text.length, reading_.encoding, lines_ == 1, into, written))
    return true;
  text.bytes = into;
  text.length = written;
  return true;
}

LineMender::End LineMender::mendedEnd(End end) const {
  if (end == End::none) return rules_.finalLineEnd ? fileEnd() : End::none;
  if (rules_.crLf && end == End::crLf) return End::lf;
  if (rules_.lineEnds && !rules_.crLf && firstEnd_ != End::none) return firstEnd_;
  return end;
}

LineMender::End LineMender::fileEnd() const {
  return !rules_.crLf && firstEnd_ == End::crLf ? End::crLf : End::lf;
}

bool LineMender::isKnownCopy(std::int64_t line) {
  while (knownCopies_ != knownEnd_ && *knownCopies_ < line) ++knownCopies_;
  return knownCopies_ != knownEnd_ && *knownCopies_ == line;
}

bool LineMender::isCopy(const Text& text, bool anew) {
  // The check compares neither empty lines nor those too long for one chunk.
  if (text.length == 0 || text.length + 1 > chunkCapacity) return false;
  if (copiesKnown_ && !anew) return isKnownCopy(lines_);
  const char* key = text.bytes;
  std::size_t length = text.length;
  if (reading_.dictionary) {
    std::size_t word = wordLengthOf(text.bytes, text.length);
    if (!isOwnKey(text.bytes, text.length, word, reading_.flags)) {
      char* into = key_.room(keyCapacity(text.length));
      char* units = keyUnits_.room(unitCapacity(text.length) * sizeof(std::uint32_t));
      if (into == nullptr || units == nullptr) {
        outOfMemory_ = true;
        return false;
      }
      bool badNumber = false;
      length = entryKeyOf(text.bytes, text.length, word, reading_.flags, into,
                          reinterpret_cast<std::uint32_t*>(units), badNumber);
      key = into;
    }
  }
  std::int64_t first = seen_.find(key, length, lines_);
  if (first < 0) outOfMemory_ = true;
  return first > 0;
}

void LineMender::collect(const Text& before, const Text& after) {
  for (const Text* text : {&before, &after}) {
    if (text->length == 0 || text->length + 1 > chunkCapacity) continue;
    if (!collected_->add(text->bytes, text->length, lines_)) outOfMemory_ = true;
  }
}

bool LineMender::mendLine(Text text, LineBytes raw) {
  Text mended = text;
  stripBlanks(mended);
  if (rules_.encoding && !writesInEncoding(mended)) return false;
  mended.end = mendedEnd(mended.end);
  // A CR before an LF, where a CR LF became LF or F gave the line its LF, would make CR LF
  // again.
  if (mended.end == End::lf) {
    while (mended.length > 0 && mended.bytes[mended.length - 1] == '\r') --mended.length;
  }
  bool changesText = mended.bytes != text.bytes || mended.length != text.length;
  if (collected_ != nullptr && (changesText || lines_ == 1)) {
    collect(text, mended);
    // Line 1 also as it came: a mark that B took from it was its text to the check.
    std::size_t end = text.end == End::crLf ? 2 : text.end == End::lf ? 1 : 0;
    if (lines_ == 1) collect(Text{raw.bytes, raw.length - end, End::none}, mended);
    if (outOfMemory_) return false;
  }
  bool goes = mended.length == 0 && (mended.end == End::none || rules_.empty);
  if (!goes && rules_.duplicates) {
    bool anew = changesText || lines_ == 1 ||
                (changedTexts_ != nullptr && changedTexts_->contains(text.bytes, text.length));
    goes = isCopy(mended, anew);
    if (outOfMemory_) return false;
  }
  if (goes) {
    changed_ = true;
    return sink_.line(raw, LineBytes{nullptr, 0}, true);
  }
  if (reading_.dictionary && mended.length > 0) ++entries_;
  return emit(raw, mended);
}

bool LineMender::emit(LineBytes before, const Text& after) {
  std::size_t mark = markPending_ ? markLength : 0;
  const char* endBytes = after.end == End::crLf ? "\r\n" : "\n";
  std::size_t end = after.end == End::crLf ? 2 : after.end == End::lf ? 1 : 0;
  std::size_t length = mark + after.length + end;
  markPending_ = false;
  // Most lines come out as they came in: their own bytes are handed on.
  bool same = before.bytes != nullptr && length == before.length &&
              (mark == 0 || startsWithUtf8Mark(before.bytes, before.length)) &&
              (after.bytes == before.bytes + mark ||
               std::memcmp(before.bytes + mark, after.bytes, after.length) == 0) &&
              std::memcmp(before.bytes + mark + after.length, endBytes, end) == 0;
  if (same) return sink_.line(before, before, false);
  char* into = mended_.room(length);
  if (into == nullptr) {
    outOfMemory_ = true;
    return false;
  }
  std::memcpy(into, utf8Mark, mark);
  std::memcpy(into + mark, after.bytes, after.length);
  std::memcpy(into + mark + after.length, endBytes, end);
  changed_ = true;
  return sink_.line(before, LineBytes{into, length}, true);
}

LineMender::Touch LineMender::touchOf(const char* line, const char* lineFeed) {
  // The first line, the one that a kept mark goes before, empty lines (CR LF ones too)
  // and a dictionary's comments take the whole way.
  if (lines_ == 0 || markPending_) return Touch::anyMend;
  if (lineFeed == line || (lineFeed == line + 1 && line[0] == '\r')) return Touch::anyMend;
  if (reading_.dictionary && line[0] == '\t') return Touch::anyMend;
  if (rules_.leading && isBlank(static_cast<unsigned char>(line[0]))) return Touch::anyMend;
  bool crLf = lineFeed[-1] == '\r';
  if (crLf ? rules_.crLf || (rules_.lineEnds && firstEnd_ != End::crLf) || rules_.trailing
           : rules_.lineEnds && firstEnd_ == End::crLf)
    return Touch::anyMend;
  if (rules_.trailing && isBlank(static_cast<unsigned char>(lineFeed[-1]))) return Touch::anyMend;
  std::size_t length = static_cast<std::size_t>(lineFeed - line);
  if (rules_.encoding && reading_.encoding != InputEncoding::Utf8 &&
      findHighByte(line, length) != nullptr)
    return Touch::anyMend;
  if (spanHoldsMark_ && std::memchr(line, 0x1A, length) != nullptr) return Touch::anyMend;
  // A line too long for one chunk is no copy, but its pieces are the check's own.
  if (!rules_.duplicates || length + 1 > chunkCapacity) return Touch::none;
  if (!copiesKnown_) {
    // An entry whose key is not its own text is looked up the whole way.
    bool ownKey = !reading_.dictionary ||
                  isOwnKey(line, length - (crLf ? 1 : 0),
                           wordLengthOf(line, length - (crLf ? 1 : 0)), reading_.flags);
    return ownKey ? Touch::asCopy : Touch::anyMend;
  }
  // A text that a mend changed elsewhere is judged anew, against the others judged so.
  if (changedTexts_ != nullptr && changedTexts_->contains(line, length - (crLf ? 1 : 0)))
    return Touch::asCopy;
  return isKnownCopy(lines_ + 1) ? Touch::knownCopy : Touch::none;
}

bool LineMender::dropsAsCopy(const char* line, const char* lineFeed, bool& dropped) {
  std::size_t length = static_cast<std::size_t>(lineFeed - line) - (lineFeed[-1] == '\r' ? 1 : 0);
  std::int64_t first = seen_.find(line, length, lines_ + 1);
  if (first < 0) {
    outOfMemory_ = true;
    return false;
  }
  dropped = first > 0;
  return true;
}

void LineMender::expectAhead(const char*& ahead, std::int64_t& aheadLines, const char* end) {
  constexpr std::int64_t depth = 8;
  while (aheadLines < depth && ahead < end) {
    const char* lineFeed =
        static_cast<const char*>(std::memchr(ahead, '\n', static_cast<std::size_t>(end - ahead)));
    std::size_t length = static_cast<std::size_t>(lineFeed - ahead);
    if (length > 0 && lineFeed[-1] == '\r') --length;
    if (length > 0 && length < chunkCapacity && seen_.wantsExpected()) seen_.expect(ahead, length);
    ahead = lineFeed + 1;
    ++aheadLines;
  }
}

bool LineMender::takeLines(const char* begin, const char* end) {
  if (outOfMemory_ || refusal_ != nullptr) return false;
  const char* run = begin;  // the start of the run of lines that stay
  std::int64_t runLines = 0;
  bool hashes = rules_.duplicates && !copiesKnown_;
  // Most spans hold no 0x1A: their lines need not be searched for one each.
  spanHoldsMark_ = endsTextAtMark(reading_.encoding) &&
                   std::memchr(begin, 0x1A, static_cast<std::size_t>(end - begin)) != nullptr;
  const char* ahead = begin;  // the first line not yet expected, and how many are
  std::int64_t aheadLines = 0;
  for (const char* line = begin; line < end;) {
    if (hashes) expectAhead(ahead, aheadLines, end);
    --aheadLines;
    const char* lineFeed =
        static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    const char* next = lineFeed + 1;
    Touch touch = touchOf(line, lineFeed);
    bool dropped = touch == Touch::knownCopy;
    if (touch == Touch::asCopy && !dropsAsCopy(line, lineFeed, dropped)) return false;
    if (touch != Touch::anyMend && !dropped) {
      ++lines_;
      ++runLines;
      if (reading_.dictionary) ++entries_;
      line = next;
      continue;
    }
    if (runLines > 0 && !sink_.unchanged(run, static_cast<std::size_t>(line - run), runLines))
      return false;
    runLines = 0;
    if (dropped) {
      ++lines_;
      changed_ = true;
      if (!sink_.line(LineBytes{line, static_cast<std::size_t>(next - line)}, LineBytes{nullptr, 0},
                      true))
        return false;
    } else if (!take(line, static_cast<std::size_t>(next - line))) {
      return false;
    }
    run = next;
    line = next;
  }
  // The next block reuses these bytes: a text expected and never asked for must not
  // stand for a line read there later.
  seen_.forgetExpected();
  return runLines == 0 || sink_.unchanged(run, static_cast<std::size_t>(end - run), runLines);
}

bool LineMender::finish() {
  return !outOfMemory_ && refusal_ == nullptr;
}

namespace {

constexpr std::size_t mendBlockSize = 1 << 20;

const char* lastLineFeed(const char* begin, const char* end) {
  for (const char* at = end; at > begin; --at) {
    if (at[-1] == '\n') return at - 1;
  }
  return nullptr;
}

// Adds [begin, end) to the line gathered across blocks; false when memory is short.
bool gather(LineBuffer& carried, std::size_t& length, const char* begin, const char* end) {
  std::size_t count = static_cast<std::size_t>(end - begin);
  char* into = carried.room(length + count);
  if (into == nullptr) return false;
  std::memcpy(into + length, begin, count);
  length += count;
  return true;
}

}  // namespace

bool mendSource(ByteSource& source, LineMender& mender, int& readError) {
  LineBuffer block, carried;
  char* bytes = block.room(mendBlockSize);
  if (bytes == nullptr) return false;
  std::size_t carriedLength = 0;
  readError = 0;
  for (;;) {
    long got = source.read(bytes, mendBlockSize);
    if (got < 0) {
      readError = source.errorNumber();
      return false;
    }
    if (got == 0) break;
    const char* at = bytes;
    const char* end = bytes + got;
    if (carriedLength > 0) {
      // A line that went on past the last block is taken whole once its LF comes.
      const char* lineFeed =
          static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      const char* stop = lineFeed != nullptr ? lineFeed + 1 : end;
      if (!gather(carried, carriedLength, at, stop)) return false;
      if (lineFeed == nullptr) continue;
      if (!mender.take(carried.data(), carriedLength)) return false;
      carriedLength = 0;
      at = stop;
    }
    const char* last = lastLineFeed(at, end);
    if (last != nullptr) {
      if (!mender.takeLines(at, last + 1)) return false;
      at = last + 1;
    }
    if (at < end && !gather(carried, carriedLength, at, end)) return false;
  }
  if (carriedLength > 0 && !mender.take(carried.data(), carriedLength)) return false;
  return mender.finish();
}
