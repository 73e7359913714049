// checkText against a plain model of the report, on random dictionaries read in
// random pieces: the fast paths must never show in the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "check/rules/predicates.h"
#include "check/text/input_code_pages.h"
#include "check/text/unicode.h"
#include "check/walk/file_slices.h"
#include "check/walk/line_checker.h"
#include "iconv_byte.h"
#include "memory_source.h"
#include "rule_letters.h"
#include "string_sink.h"

namespace {

// The rules' letters and labels, in the order in which their labels are printed.
const std::string letters = ruleLetters();

const char* labelOf(char letter) {
  return ruleTable[ruleIndex(static_cast<unsigned char>(letter))].label;
}

// The letter that the option switches off, or 0.
char partnerOf(char letter) {
  return ruleTable[ruleIndex(static_cast<unsigned char>(letter))].partner;
}

// The text as text mode reads it: CR LF is LF, 0x1A ends the text in the classic code
// pages. `pairedLineFeeds` gets the positions of the LFs that were CR LF pairs.
std::string translate(const std::string& raw, std::vector<bool>& pairedLineFeeds, bool endsAtMark) {
  std::string text;
  for (std::size_t index = 0; index < raw.size(); ++index) {
    if (raw[index] == 0x1A && endsAtMark) break;
    bool pair = raw[index] == '\r' && index + 1 < raw.size() && raw[index + 1] == '\n';
    if (pair) ++index;
    text += raw[index];
    pairedLineFeeds.push_back(pair);
  }
  return text;
}

// One character of a UTF-8 text: its code point, or -1 for a byte that starts no
// well-formed sequence, which is then one character of its own.
struct Character {
  std::size_t start, length;
  long code;
};

// Decodes by the code point each sequence spells: it must use the fewest bytes, and be
// neither a surrogate nor above U+10FFFF.
std::vector<Character> decodeUtf8(const std::string& text) {
  std::vector<Character> characters;
  for (std::size_t at = 0; at < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 0;
    long code = length == 1   ? lead
                : length == 2 ? lead & 0x1F
                : length == 3 ? lead & 0x0F
                              : lead & 0x07;
    bool good = length > 0 && lead < 0xF8 && at + length <= text.size();
    for (std::size_t next = 1; good && next < length; ++next) {
      unsigned char byte = static_cast<unsigned char>(text[at + next]);
      good = (byte & 0xC0) == 0x80;
      code = (code << 6) | (byte & 0x3F);
    }
    const long fewest[] = {0, 0, 0x80, 0x800, 0x10000};
    good =
        good && code >= fewest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!good) length = 1, code = -1;
    characters.push_back({at, length, code});
    at += length;
  }
  return characters;
}

// Windows-1251 as iconv knows it: the byte of a code point, 0 for none.
unsigned char win1251Of(long code) {
  static std::vector<long> codes = [] {
    std::vector<long> table(256, -1);
    for (int byte = 0; byte < 256; ++byte) {
      std::string decoded = iconvByte("UTF-8", "CP1251", static_cast<char>(byte));
      std::vector<Character> one = decodeUtf8(decoded);
      if (one.size() == 1 && one[0].code >= 0) table[byte] = one[0].code;
    }
    return table;
  }();
  if (code <= 0) return 0;
  for (int byte = 1; byte < 256; ++byte) {
    if (codes[byte] == code) return static_cast<unsigned char>(byte);
  }
  return 0;
}

// The Windows-1251 codes of the chunk's characters, as the letter rules read them.
std::vector<unsigned char> lettersOf(const std::string& text, InputEncoding encoding) {
  std::vector<unsigned char> codes;
  if (encoding != InputEncoding::Utf8) {
    for (char byte : text) codes.push_back(toWin1251(static_cast<unsigned char>(byte), encoding));
    return codes;
  }
  for (const Character& character : decodeUtf8(text)) codes.push_back(win1251Of(character.code));
  return codes;
}

// UTF-8 words, as Unicode reads them: runs of letters and marks, and the scripts of
// their letters. The character tables are checked against Python's elsewhere; the model
// checks the walks that use them.
// The code points of a text in a decoded encoding: UTF-8's characters, or a byte each
// through the encoding's table; U+FFFD for an ill-formed or unassigned byte.
std::vector<std::uint32_t> decodedOf(const std::string& text, InputEncoding encoding) {
  std::vector<std::uint32_t> codes;
  if (encoding != InputEncoding::Utf8) {
    for (char byte : text)
      codes.push_back(codePointOfByte(static_cast<unsigned char>(byte), encoding));
    return codes;
  }
  for (const Character& character : decodeUtf8(text))
    codes.push_back(character.code < 0 ? 0xFFFD : static_cast<std::uint32_t>(character.code));
  return codes;
}

// A word, a run of letters and marks, mixes when their sets of scripts share none.
bool mixesDecoded(const std::string& text, InputEncoding encoding) {
  ScriptSet word = scriptSets[everyScript];
  for (std::uint32_t code : decodedOf(text, encoding)) {
    CharacterKind kind = kindOf(code);
    if (!isLetterKind(kind) && kind != CharacterKind::mark) {
      word = scriptSets[everyScript];
      continue;
    }
    if (!intersectScripts(word, scriptSets[scriptSetOf(code)])) return true;
  }
  return false;
}

bool mixes(const std::string& text, InputEncoding encoding) {
  if (isDecoded(encoding)) return mixesDecoded(text, encoding);
  bool english = false, russian = false;
  for (unsigned char code : lettersOf(text, encoding)) {
    if (isEnglishLetter(code)) {
      english = true;
    } else if (isRussianLetter(code)) {
      russian = true;
    } else {
      english = russian = false;
    }
    if (english && russian) return true;
  }
  return false;
}

// What the model knows of a chunk: its bytes, its line, and where it stands in both.
struct ModelChunk {
  std::string text;  // before the line end
  bool lineFeed, crLf, completes, first;
  std::string line;    // its whole line, before the line end
  std::size_t offset;  // of the chunk in its line
  bool byteOrderMark;  // the file starts with one
};

// Some byte of the single-byte encoding decodes to the character.
bool hasByteFor(std::uint32_t code, InputEncoding encoding) {
  for (int byte = 0x80; byte < 256; ++byte)
    if (codePointOfByte(static_cast<unsigned char>(byte), encoding) == code) return true;
  return false;
}

// The wrong-encoding rule, judged on the characters of the whole line that start in
// the chunk.
bool wrongEncoding(const ModelChunk& chunk, InputEncoding encoding) {
  if (isSingleByteDecoded(encoding)) {
    for (char byte : chunk.text)
      if (codePointOfByte(static_cast<unsigned char>(byte), encoding) == 0xFFFD) return true;
  }
  bool illFormed = false, beyond = false, legacy = true;
  std::size_t end = chunk.offset + chunk.text.size();
  for (const Character& character : decodeUtf8(chunk.line)) {
    if (character.start < chunk.offset || character.start >= end) continue;
    if (character.code < 0) illFormed = true;
    if (character.code < 0x80) continue;
    if (character.code == 0xFEFF && chunk.first && character.start == 0) continue;
    beyond = true;
    if (isSingleByteDecoded(encoding)) {
      legacy = legacy && isLetterCharacter(static_cast<std::uint32_t>(character.code)) &&
               hasByteFor(static_cast<std::uint32_t>(character.code), encoding);
      continue;
    }
    legacy = legacy && ((character.code >= 0x400 && character.code <= 0x4FF) ||
                        (character.code >= 0xC0 && character.code <= 0xFF));
  }
  if (encoding == InputEncoding::Utf8) return illFormed;
  return !illFormed && beyond && legacy;
}

// What the rules that judge a line against its file remember: the texts of the whole
// lines so far, with the number of the first line of each, and the first line end.
struct ModelMemory {
  std::map<std::string, long long> seen;
  int firstEnd = 0;  // 0 none yet, 1 LF, 2 CR LF
  bool hasAbove = false;
  std::string above;  // the first piece of the last line that was not empty
};

// O in byte order: a line's first piece sorts before the last one that was not empty.
bool sortsBeforeAbove(const ModelChunk& chunk, ModelMemory& memory) {
  if (chunk.offset != 0 || chunk.text.empty()) return false;
  bool before = memory.hasAbove && chunk.text < memory.above;
  memory.above = chunk.text;
  memory.hasAbove = true;
  return before;
}

bool repeats(const ModelChunk& chunk, long long line, ModelMemory& memory, long long& first) {
  first = 0;
  if (chunk.offset != 0 || !chunk.completes || chunk.text.empty()) return false;
  auto found = memory.seen.emplace(chunk.text, line);
  if (!found.second) first = found.first->second;
  return !found.second;
}

bool changesEnd(const ModelChunk& chunk, ModelMemory& memory) {
  if (!chunk.lineFeed) return false;
  int end = chunk.crLf ? 2 : 1;
  if (memory.firstEnd == 0) memory.firstEnd = end;
  return end != memory.firstEnd;
}

bool holds(char letter, const ModelChunk& chunk, InputEncoding encoding, long long line,
           ModelMemory& memory) {
  const std::string& text = chunk.text;
  unsigned char first = text.empty() ? '\n' : static_cast<unsigned char>(text[0]);
  unsigned char translated = text.empty() ? '\n' : lettersOf(text, encoding)[0];
  bool blankEnd = !text.empty() && isBlank(static_cast<unsigned char>(text.back()));
  bool control = std::any_of(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) < 0x20 && byte != '\t') || byte == 0x7F;
  });
  bool empty = chunk.lineFeed && text.empty();
  bool decoded = isDecoded(encoding);
  std::uint32_t code = text.empty() ? '\n' : decodedOf(text, encoding)[0];
  switch (letter) {
    case 'C':
      return decoded ? isUpperCharacter(code) : isUpperLetter(translated);
    case 'c':
      return decoded ? isLowerCharacter(code) : isLowerLetter(translated);
    case 'E':
      return isEnglishLetter(first);
    case 'e':
      return !isEnglishLetter(first);
    case 'R':
      return decoded ? isRussianCharacter(code) : isRussianLetter(translated);
    case 'r':
      return !(decoded ? isRussianCharacter(code) : isRussianLetter(translated));
    case 'L':
      return decoded ? isLetterCharacter(code) : isLetter(translated);
    case 'l':
      return !(decoded ? isLetterCharacter(code) : isLetter(translated));
    case 'W':
      return isBlank(first);
    case 'w':
      return !isBlank(first);
    case 'A':
      return isApostrophe(first);
    case 'a':
      return !isApostrophe(first);
    case 'Q':
      return isQuotationSign(first);
    case 'q':
      return !isQuotationSign(first);
    case 'H':
      return isHyphen(first);
    case 'h':
      return !isHyphen(first);
    case 'U':
      return isUnderline(first);
    case 'u':
      return !isUnderline(first);
    case 'M':
      return text.find('@') != std::string::npos;
    case 'm':
      return text.find('@') == std::string::npos;
    case 'S':
      return text.find("@#$") != std::string::npos;
    case 's':
      return text.find("@#$") == std::string::npos;
    case 'V':
      return wrongEncoding(chunk, encoding);
    case 'T':
      return chunk.completes && blankEnd;
    case 't':
      return chunk.completes && !blankEnd;
    case 'N':
      return chunk.completes && chunk.crLf;
    case 'n':
      return chunk.completes && !chunk.crLf;
    case 'Z':
      return empty;
    case 'z':
      return !empty;
    case 'K':
      return control;
    case 'k':
      return !control;
    case 'X':
      return mixes(text, encoding);
    case 'x':
      return !mixes(text, encoding);
    case 'B':
      return chunk.first && chunk.byteOrderMark;
    case 'D': {
      long long first;
      return repeats(chunk, line, memory, first);
    }
    case 'F':
      return chunk.completes && !chunk.lineFeed;
    case 'I':
      return changesEnd(chunk, memory);
    case 'O':
      return sortsBeforeAbove(chunk, memory);
  }
  return false;
}

// The excerpt: 60 bytes, or with UTF-8 60 characters, up to the first NUL, padded.
std::string excerptOf(const std::string& text, InputEncoding encoding) {
  std::string cut = text.substr(0, text.find('\0'));
  if (encoding != InputEncoding::Utf8) {
    cut = cut.substr(0, 60);
    return cut + std::string(60 - cut.size(), ' ');
  }
  std::vector<Character> characters = decodeUtf8(cut);
  if (characters.size() > 60) characters.resize(60);
  std::size_t bytes = characters.empty() ? 0 : characters.back().start + characters.back().length;
  return cut.substr(0, bytes) + std::string(60 - characters.size(), ' ');
}

// The later of two partners counts; the letters that are on, in the order given.
std::string switchedOn(const std::string& options) {
  std::string on;
  for (char option : options) {
    if (option == '\0' || letters.find(option) == std::string::npos) continue;
    if (char partner = partnerOf(option)) {
      on.erase(std::remove(on.begin(), on.end(), partner), on.end());
    }
    if (on.find(option) == std::string::npos) on += option;
  }
  return on;
}

// The report of one text as the rules describe it, chunk by chunk.
std::string modelReport(const std::string& raw, const std::string& options,
                        InputEncoding encoding) {
  bool mark = raw.compare(0, 3, "\xEF\xBB\xBF") == 0 || raw.compare(0, 2, "\xFF\xFE") == 0 ||
              raw.compare(0, 2, "\xFE\xFF") == 0;
  bool skipsMark = encoding == InputEncoding::Utf8 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::vector<bool> paired;
  std::string text = translate(skipsMark ? raw.substr(3) : raw, paired, endsTextAtMark(encoding));
  std::string out;
  std::string on = switchedOn(options);
  bool dollar = options.find('$') != std::string::npos;
  long long lines = 0;
  ModelMemory memory;
  for (std::size_t lineStart = 0; lineStart < text.size();) {
    std::size_t lineFeed = text.find('\n', lineStart);
    std::size_t lineEnd = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    std::string line =
        text.substr(lineStart, (lineFeed == std::string::npos ? lineEnd : lineFeed) - lineStart);
    for (std::size_t at = lineStart; at < lineEnd;) {
      std::size_t length = std::min(lineEnd - at, chunkCapacity);
      bool overLong = length == chunkCapacity && at + length < lineEnd;
      bool lineFeedHere = !overLong && lineFeed != std::string::npos;
      ModelChunk chunk{text.substr(at, length - (lineFeedHere ? 1 : 0)),
                       lineFeedHere,
                       lineFeedHere && paired[lineFeed],
                       !overLong,
                       at == 0,
                       line,
                       at - lineStart,
                       mark};
      std::string held;
      for (char letter : letters) {
        if (on.find(letter) != std::string::npos &&
            holds(letter, chunk, encoding, lines + 1, memory)) {
          held += std::string("\r\n           + ") + labelOf(letter);
        }
      }
      if (!held.empty() || (dollar && overLong)) {
        char number[40];
        std::snprintf(number, sizeof number, "\r\n%5lld    ", lines + 1);
        out += number + excerptOf(chunk.text, encoding) + held;
        if (overLong) out += "\r\n           + exceed size";
      }
      if (!overLong) ++lines;
      at += length;
    }
    lineStart = lineEnd;
  }
  char total[64];
  std::snprintf(total, sizeof total, "%lld", lines);
  return out + "|" + total;
}

std::string realReport(const std::string& raw, const std::string& options, InputEncoding encoding,
                       std::vector<std::size_t> pieces, ScanPath path) {
  CheckSettings settings;
  settings.encoding = encoding;
  for (char option : options)
    applyRuleCharacter(static_cast<unsigned char>(option), settings.rules);
  RulePlan plan(settings, path);
  MemorySource source(raw, std::move(pieces));
  std::vector<char> block(readBlockSize);
  std::string out;
  FileOutcome count{0, 0};
  {
    ReportOutput report(appendTo, &out);
    count = checkText(source, block.data(), plan, report);
  }
  return out + "|" + std::to_string(count.lines);
}

// A dictionary of short words with the faults the rules look for, now and then a
// line around the buffer's capacity, CR LF pairs and a rare end mark. Words come in
// Windows-1251 bytes and, with `utf8`, as UTF-8 too, well-formed or not.
std::string randomDictionary(std::mt19937& random, bool utf8 = false) {
  const std::string starts = "Aa\xC0\xE0\xA8\xB8 \t'\"-_1@\r\x80\xB3\xAA";
  const char* const pieces[] = {"\xD0\x90",         "\xD0\xB0",
                                "\xD1\x8F",         "\xC3\xA9",
                                "\xE2\x82\xAC",     "\xF0\x9F\x98\x80",
                                "\xC0\x80",         "\xED\xA0\x80",
                                "\xF4\x90\x80\x80", "\xEF\xBB\xBF",
                                "\xE2\x82",         "\x80",
                                "\xD0\x81",         "c",
                                "\xD1\x98",         "\xCE\xA0",
                                "\xCC\x81",         "\xC7\x85",
                                "\xE1\x83\x90"};
  const char* const marks[] = {"", "", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  std::string text = marks[random() % 6];
  int lines = static_cast<int>(random() % 3000);
  for (int line = 0; line < lines; ++line) {
    unsigned kind = random() % 1000;
    if (kind < 4) {
      std::size_t around = chunkCapacity - 3 + random() % 6;
      std::string filler = utf8 && random() % 2 ? "\xD0\x96" : "x";
      while (text.size() % 7 != 0 && utf8) text += 'x';  // cuts fall inside characters
      std::size_t lineStart = text.size();
      for (std::size_t made = 0; made < around * (1 + random() % 2); made += filler.size())
        text += filler;
      // A character, whole or not, right at a cut.
      if (utf8 && random() % 2) {
        std::size_t at = lineStart + chunkCapacity - random() % 4;
        if (at < text.size())
          text.insert(at, pieces[random() % (sizeof pieces / sizeof pieces[0])]);
      }
    } else {
      // With UTF-8, a third of the lines start with a character beyond ASCII.
      if (utf8 && random() % 3 == 0) {
        text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
      } else {
        text += starts[random() % starts.size()];
      }
      for (unsigned length = random() % 20; length > 0; --length) {
        unsigned pick = random() % 48;
        if (utf8 && pick >= 40) {
          text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
          continue;
        }
        text += pick == 0   ? '@'
                : pick == 1 ? '#'
                : pick == 2 ? '$'
                : pick == 3 ? '\0'
                : pick == 4 ? ' '
                : pick == 5 ? '\x01'
                : pick == 6 ? '\xF1'
                            : 'k';
      }
    }
    unsigned ending = random() % 100;
    text += ending < 10   ? "\r\n"
            : ending < 11 ? "\r"
            : ending < 12 ? ""
            : ending < 14 ? "\t\n"
                          : "\n";
    if (random() % 20000 == 0) text += '\x1A';
  }
  return text;
}

// Where two reports part, shown with some context, so a failure stays readable.
std::string firstDifference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  std::size_t from = at < 120 ? 0 : at - 120;
  return "at byte " + std::to_string(at) +
         "\n  actual:   " + ::testing::PrintToString(actual.substr(from, 240)) +
         "\n  expected: " + ::testing::PrintToString(expected.substr(from, 240));
}

// Checks the selections on random dictionaries in every code page, whole and in pieces,
// on every scan path this processor runs.
void expectModelReports(const std::vector<std::string>& selections, bool utf8, int rounds,
                        unsigned seed,
                        std::vector<InputEncoding> encodings = {
                            InputEncoding::Classic1251, InputEncoding::Classic866,
                            InputEncoding::ClassicKoi8, InputEncoding::Utf8}) {
  std::mt19937 random(seed);
  if (!utf8)
    encodings.erase(std::remove(encodings.begin(), encodings.end(), InputEncoding::Utf8),
                    encodings.end());
  for (int round = 0; round < rounds; ++round) {
    std::string raw = randomDictionary(random, utf8);
    const std::string& options = selections[round % selections.size()];
    InputEncoding encoding = encodings[round % encodings.size()];
    std::string expected = modelReport(raw, options, encoding);
    std::vector<std::size_t> pieces = {1 + random() % 70000, 1 + random() % 7, 1 + random() % 300};
    for (ScanPath path : builtScanPaths()) {
      if (!runsScanPath(path)) continue;
      EXPECT_EQ(firstDifference(realReport(raw, options, encoding, {}, path), expected), "")
          << "round " << round << ", options " << options << ", " << scanPathName(path);
      EXPECT_EQ(firstDifference(realReport(raw, options, encoding, pieces, path), expected), "")
          << "round " << round << ", options " << options << ", pieces, " << scanPathName(path);
    }
  }
}

// Each selection drives one walk: first bytes over windows (C, e, CEW...), lines with an
// "@" only (MS), every line (ms, and every rule of the whole chunk but M and S).
TEST(CheckText, MatchesThePlainModelOnRandomDictionaries) {
  expectModelReports({"C", "c", "e", "MS", "ms", "$", "CEW", "Rr", "Llq$", "AQHUM", "wS", "ahus$"},
                     false, 60, 12345);
}

TEST(CheckText, EveryNewRuleMatchesThePlainModel) {
  expectModelReports(
      {"V", "T",   "t",     "N",      "n",   "Z",   "z",    "K",   "k",   "X",  "x",
       "B", "VC$", "TNZKX", "tnzkxB", "CcV", "rlX", "VMs$", "BZr", "BCM", "Ke", "KMZ"},
      true, 72, 777);
}

// The decoded encodings: UTF-8 and single-byte ones, some with unassigned bytes.
TEST(CheckText, DecodedReadingMatchesThePlainModel) {
  expectModelReports({"C", "c", "L", "l", "R", "r", "X", "x", "V", "CX", "lV", "cLe", "XV$"}, true,
                     78, 2525,
                     {InputEncoding::Utf8, InputEncoding::Iso8859_1, InputEncoding::Windows1251,
                      InputEncoding::Iso8859_7, InputEncoding::Windows1252,
                      InputEncoding::Iso8859_3, InputEncoding::Koi8U, InputEncoding::Ibm866});
}

// The rules that remember the file, alone and with the walks of the others.
TEST(CheckText, TheRulesOfTheWholeFileMatchThePlainModel) {
  expectModelReports({"D", "F", "I", "DFI", "D$", "FC", "IN", "DM", "FMS", "Fe", "DBZ", "IT$", "O",
                      "OD", "OI$", "OZ"},
                     true, 64, 2026);
}
// A source that counts the reads made after its sink refused bytes.
struct RefusingRun {
  bool refused = false;
  int readsAfterRefusal = 0;
};

bool refuseAndRecord(void* context, const char*, std::size_t) {
  static_cast<RefusingRun*>(context)->refused = true;
  return false;
}

class WatchedSource : public MemorySource {
 public:
  WatchedSource(std::string bytes, RefusingRun& run)
      : MemorySource(std::move(bytes), {4096}), run_(run) {}
  long read(char* into, std::size_t capacity) override {
    if (run_.refused) ++run_.readsAfterRefusal;
    return MemorySource::read(into, capacity);
  }

 private:
  RefusingRun& run_;
};

TEST(CheckText, ReadsNothingOnceTheOutputRefusedABuffer) {
  std::string words;
  for (int line = 0; line < 100000; ++line) words += "Word\n";
  // Count only refuses with the name printed before it, a checking run mid-report.
  for (const char* options : {"", "C", "m"}) {
    CheckSettings settings;
    for (const char* option = options; *option != '\0'; ++option)
      applyRuleCharacter(static_cast<unsigned char>(*option), settings.rules);
    RulePlan plan(settings);
    RefusingRun run;
    WatchedSource source(words, run);
    std::vector<char> block(readBlockSize);
    ReportOutput out(refuseAndRecord, &run);
    if (plan.reportsNothing()) {
      out.text("name\n");
      out.flush();
    }
    checkText(source, block.data(), plan, out);
    EXPECT_TRUE(run.refused) << options;
    EXPECT_EQ(run.readsAfterRefusal, 0) << "options '" << options << "'";
  }
}

}  // namespace
namespace {

// The opening line is left pending for B; a candidate at its start must not start a
// line of its own as well.
TEST(CheckText, TheOpeningLineIsCheckedOnce) {
  const char* const texts[] = {"abc\ndef\n", "Abc\n@x\nDef\n",
                               "\xEF\xBB\xBF"
                               "Abc\nDef\n",
                               "\xFF\xFE\n\n", "a\n"};
  for (const char* text : texts) {
    for (const char* options : {"BZr", "BC", "BMe", "BK"}) {
      for (ScanPath path : builtScanPaths()) {
        if (!runsScanPath(path)) continue;
        EXPECT_EQ(realReport(text, options, InputEncoding::Classic1251, {}, path),
                  modelReport(text, options, InputEncoding::Classic1251))
            << options << " on " << ::testing::PrintToString(std::string(text)) << ", "
            << scanPathName(path);
      }
    }
  }
}

}  // namespace

namespace {

// Every kind of ill-formed UTF-8, at every place of a window and across windows and
// batches, makes its line a candidate on every path: the kernel's validation must find
// at least what the exact test reports.
TEST(CheckText, EveryIllFormedSequenceIsFoundWhereverItStands) {
  const std::string faults[] = {"\x80",
                                "\xBF",
                                "\xC0\x80",
                                "\xC1\xBF",
                                "\xC3",
                                "\xE0\x80\x80",
                                "\xE0\x9F\xBF",
                                "\xED\xA0\x80",
                                "\xE2\x82",
                                "\xF0\x80\x80\x80",
                                "\xF4\x90\x80\x80",
                                "\xF5\x80\x80\x80",
                                "\xFF",
                                "\xF0\x9F\x98",
                                "\xC3\xA9\xA9"};
  const std::string good =
      "\xD0\xB6\xD1\x91"
      "ab\xE2\x82\xAC";  // жё, ab, €
  for (const std::string& fault : faults) {
    // Near the text's start, and near the end of the kernel's first batch of windows.
    for (std::size_t place : {0,  1,   2,   3,   5,    8,    60,   61,   62,   63,   64,  65,
                              66, 127, 128, 129, 4090, 4093, 4094, 4095, 4096, 4097, 4100}) {
      std::string line;
      while (line.size() < place % 200) line += good;
      std::string text =
          std::string(place / 200 * 200, '\n') + "ok\n" + line + fault + good + "\n" + good + "\n";
      std::string expected = modelReport(text, "V", InputEncoding::Utf8);
      ASSERT_NE(expected.find("wrong encoding"), std::string::npos)
          << ::testing::PrintToString(fault);
      for (ScanPath path : builtScanPaths()) {
        if (!runsScanPath(path)) continue;
        EXPECT_EQ(realReport(text, "V", InputEncoding::Utf8, {}, path), expected)
            << ::testing::PrintToString(fault) << " after " << place << " bytes, "
            << scanPathName(path);
      }
    }
  }
}

}  // namespace

namespace {

// Places each word at each place near the edges of a window and of a batch, in lines of
// a Russian word in each single-byte page, with whole windows after it (the kernel scans
// those alone, and the rest line by line), and expects every path to report `options`
// as the model does.
void expectFoundWhereverItStandsInCodePages(const std::string& options,
                                            const std::vector<std::string>& words) {
  const std::string filler = "\xE6\xF1 ab\n";
  for (InputEncoding encoding :
       {InputEncoding::Classic1251, InputEncoding::Classic866, InputEncoding::Windows1251}) {
    for (const std::string& word : words) {
      for (std::size_t place :
           {0, 1, 2, 3, 61, 62, 63, 64, 65, 126, 127, 4093, 4094, 4095, 4096, 4097, 4159}) {
        std::string text;
        while (text.size() + filler.size() <= place) text += filler;
        text += std::string(place - text.size(), ' ') + word + " cd\n";
        while (text.size() < place + 2 * windowSize) text += filler;
        std::string expected = modelReport(text, options, encoding);
        for (ScanPath path : builtScanPaths()) {
          if (!runsScanPath(path)) continue;
          EXPECT_EQ(realReport(text, options, encoding, {}, path), expected)
              << ::testing::PrintToString(word) << " at " << place << ", encoding "
              << static_cast<int>(encoding) << ", " << scanPathName(path);
        }
      }
    }
  }
}

// In a single-byte page, a line in UTF-8 is a candidate by each whole sequence in it,
// wherever the sequence stands, on every path.
TEST(CheckText, EveryLineInUtf8InACodePageIsFoundWhereverItStands) {
  const std::vector<std::string> words = {
      "\xD0\xB6",          // ж
      "\xD0\xB6\xD1\x91",  // жё
      "\xC3\xA9",          // é
      "\xE2\x82\xAC",      // €, no letter
      "\xF0\x9F\x98\x80",  // a sign of four bytes
      "\xD0",              // cut short
      "\xC3\xA9\xE6",      // é, then a byte that ends no sequence
  };
  expectFoundWhereverItStandsInCodePages("V", words);
}

// X's two pairs mirror each other in the single-byte pages (an English letter before a
// Russian one, and after it): a mix across an edge is found on every path.
TEST(CheckText, EveryMixOfScriptsInACodePageIsFoundWhereverItStands) {
  const std::vector<std::string> words = {
      "\xE1\x61",      // a Russian letter, then an English one (a)
      "\x61\xE1",      // the other way
      "\xE1\xE2\xEF",  // one script, which no rule reports
      "ab",
      "\xE1"
      "a"
      "\xE2",  // the mix at either side of the English letter
  };
  expectFoundWhereverItStandsInCodePages("X", words);
  // x reads every line's words itself, with no candidate from the kernel.
  expectFoundWhereverItStandsInCodePages("x", words);
}

}  // namespace

namespace {

// Every kind of mix in UTF-8, at every place of a window and near a batch's end, makes
// its line a candidate on every path: the kernel's tests must find what the exact one
// reports, and a word of one script must stay unreported.
TEST(CheckText, EveryMixOfScriptsInUtf8IsFoundWhereverItStands) {
  const std::string words[] = {
      "\xD0\xB1"
      "a",  // б a: Cyrillic, then an ASCII letter
      "a"
      "\xD0\xB1",          // a б
      "\xC3\xA9\xD0\xB1",  // é б: Latin beyond ASCII, then Cyrillic
      "\xD0\xB1\xCE\xB1",  // б α: Cyrillic, then Greek
      "\xD0\xB5\xCC\x81"
      "a",                         // е, a combining acute, a
      "\xC3\xA9\xCC\x81\xD0\xB1",  // é, an acute, б
      "\xD0\xB1\xE1\xB8\x80",      // б, then a Latin letter of three bytes
      "\xD0\xB1\xD0\xB2\xD1\x8F",  // бвя: one script, which no rule reports
      "\xCE\xBC"
      "A",  // μA: Greek, then Latin
      "\xC2\xB5"
      "A",  // µA: the micro sign is of every script
      "\xD0\xB1\xD2\x85"
      "a",                                     // б, a mark of Cyrillic and Latin, a
      "\xD2\x85\xCE\xB1",                      // that mark, then α: nothing in common
      "\xE3\x81\xB5\xE3\x83\x8A\xE5\x8D\x83",  // ふナ千: Japanese, one writing system
      "\xE3\x83\x8A"
      "a",  // ナa
  };
  const std::string filler = "\xD0\xB6\xD1\x91 ab ";  // жё ab
  for (const std::string& word : words) {
    for (std::size_t place : {0, 1, 2, 3, 61, 62, 63, 64, 65, 127, 4093, 4094, 4095, 4096}) {
      std::string line;
      while (line.size() < place % 200) line += filler;
      std::string text = std::string(place / 200 * 200, '\n') + "ok\n" + line + word + " " +
                         filler + "\n" + filler + "\n";
      std::string expected = modelReport(text, "X", InputEncoding::Utf8);
      for (ScanPath path : builtScanPaths()) {
        if (!runsScanPath(path)) continue;
        EXPECT_EQ(realReport(text, "X", InputEncoding::Utf8, {}, path), expected)
            << ::testing::PrintToString(word) << " after " << place << " bytes, "
            << scanPathName(path);
      }
    }
  }
}

}  // namespace

namespace {

// A line whose first character is of two bytes is read by the letter rules when its lead
// and second byte make a letter of the asked kind, wherever the pair stands in a window
// or a batch: the kernel's test of the pair must find what the exact one reports.
TEST(CheckText, EveryLetterOfTwoBytesThatStartsALineIsFoundWhereverItStands) {
  // The table stays in rows of four.
  // clang-format off
  const std::string firsts[] = {
      "\xD0\x91", "\xD0\xB1", "\xD1\x8F", "\xD0\x81",  // Б б я Ё
      "\xD1\xA0", "\xD1\xA1", "\xC3\x89", "\xC3\xA9",  // Ѡ ѡ É é
      "\xC3\x97", "\xCE\x91", "\xCE\xB1", "\xC4\x80",  // × Α α Ā
      "\xC2\xA0", "\xD0",     "\xD0" "a", "\xDF\xBF",  // no-break space, cut short
  };
  // clang-format on
  const std::string filler = "ab \xD0\xB6\xD1\x91\n";  // ab жё
  for (const std::string& first : firsts) {
    for (std::size_t place : {0, 1, 2, 61, 62, 63, 64, 65, 126, 127, 4094, 4095, 4096}) {
      std::string text;
      while (text.size() + filler.size() < place) text += filler;
      text += std::string(place - text.size(), '\n') + first + "x\n" + filler;
      for (const char* options : {"C", "c", "L", "l", "R", "r", "Cr"}) {
        std::string expected = modelReport(text, options, InputEncoding::Utf8);
        for (ScanPath path : builtScanPaths()) {
          if (!runsScanPath(path)) continue;
          EXPECT_EQ(realReport(text, options, InputEncoding::Utf8, {}, path), expected)
              << ::testing::PrintToString(first) << " after " << place << " bytes, -8" << options
              << ", " << scanPathName(path);
        }
      }
    }
  }
}

}  // namespace

// Slices settle as one job does only the verdicts that they hand on: a dictionary's own
// D, I and O, --aff and --encoding=auto keep a file whole, whatever its size.
TEST(FileSlices, CheckInSlicesOnlyWhatTheyCanSettle) {
  struct Case {
    const char* letters;
    bool dictionary, affixFiles, encodingAuto;
    bool sliced;
  };
  const std::vector<Case> cases = {
      {"", false, false, false, true},          // a count alone
      {"CTWXVKBF", false, false, false, true},  // each line by itself, and the text's ends
      {"DIO", false, false, false, true},
      {"", true, false, false, true},  // a dictionary's count line
      {"GPTZ", true, false, false, true},
      {"D", true, false, false, false},
      {"I", true, false, false, false},
      {"O", true, false, false, false},
      {"GP", true, true, false, false},
      {"T", false, true, false, false},
      {"T", false, false, true, false},
      {"GP", true, false, true, false},
  };
  for (const Case& c : cases) {
    CheckSettings settings;
    for (const char* letter = c.letters; *letter != '\0'; ++letter)
      applyRuleCharacter(static_cast<unsigned char>(*letter), settings.rules);
    settings.dictionary = c.dictionary;
    settings.affixFiles = c.affixFiles;
    settings.encodingAuto = c.encodingAuto;
    RulePlan plan(settings);
    EXPECT_EQ(checksInSlices(plan), c.sliced)
        << c.letters << (c.dictionary ? " --dic" : "") << (c.affixFiles ? " --aff" : "")
        << (c.encodingAuto ? " --encoding=auto" : "");
    EXPECT_EQ(slicesOf(plan, std::int64_t{64} << 20, 8), c.sliced ? 8 : 1) << c.letters;
    EXPECT_EQ(slicesOf(plan, std::int64_t{15} << 20, 8), 1) << c.letters;  // too small
  }
}
