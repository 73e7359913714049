// libFuzzer target: the fuzz input is a rule selection and a file's bytes. The real
// chunk reader and checker run on it in memory, and the report must keep the
// invariants that hold for every input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "check/fix/line_mender.h"
#include "check/hunspell/affix_faults.h"
#include "check/hunspell/affix_file.h"
#include "check/text/encoding_guess.h"
#include "check/text/utf8.h"
#include "check/walk/line_checker.h"
#include "unit/memory_source.h"
#include "unit/rule_letters.h"
#include "unit/string_sink.h"

namespace {

// Every rule character of the program's table, then the code pages' characters. "~"
// takes the next byte as the choice of an encoding that --encoding names, "^" reads the
// file as a hunspell dictionary with the flags that the next byte chooses.
const std::string selectable = ruleCharacters() + "@#8-~^";

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// The flags that a small .aff defines in each FLAG kind, which G and P read a
// dictionary's entries against: classes of letters, numbers and a keyword's value.
const AffixFlags& affixOfKind(FlagKind kind) {
  static const AffixFacts facts[] = {
      [] {
        MemorySource aff("SFX A Y 0\nPFX b Y 0\nKEEPCASE /\nCOMPOUNDRULE 1\nCOMPOUNDRULE x*\n");
        return readAffixFacts(aff);
      }(),
      [] {
        MemorySource aff("FLAG long\nSFX Aa Y 0\nNOSUGGEST zz\n");
        return readAffixFacts(aff);
      }(),
      [] {
        MemorySource aff("FLAG num\nSFX 1 Y 0\nSFX 12 Y 0\nKEEPCASE 65535\n");
        return readAffixFacts(aff);
      }(),
      [] {
        MemorySource aff("FLAG UTF-8\nSFX A Y 0\nSFX \xC5\xBE Y 0\n");
        return readAffixFacts(aff);
      }()};
  return facts[static_cast<int>(kind) % 4].defined;
}

// The first bytes choose the options (each picks one character of `selectable`) until
// a byte >= 0xF0, whose low bits seed the read sizes; the rest is the file.
struct FuzzInput {
  CheckSettings settings;
  std::vector<std::size_t> pieces;
  std::string file;
};

FuzzInput decode(const std::uint8_t* data, std::size_t size) {
  FuzzInput input;
  std::size_t at = 0;
  unsigned seed = 1;
  // The options make one option word, so they take effect as the command line's would.
  std::string word = "-";
  int encoding = -1;
  for (; at < size && at < 8; ++at) {
    if (data[at] >= 0xF0) {
      seed = data[at++] & 0x0F;
      break;
    }
    char option = selectable[data[at] % selectable.size()];
    if (option == '~' && at + 1 < size) {
      encoding = firstSingleByte - 1 + data[++at] % (encodingCount - firstSingleByte + 1);
      continue;
    }
    if (option == '^' && at + 1 < size) {
      input.settings.dictionary = true;
      input.settings.flags = static_cast<FlagKind>(data[++at] % 4);
      input.settings.affix = &affixOfKind(input.settings.flags);
      continue;
    }
    word += option;
  }
  if (word.size() >= 2) applyOptionWord(word.c_str(), input.settings);
  // As on the command line, --encoding wins over the option word's code page.
  if (encoding >= 0) input.settings.encoding = static_cast<InputEncoding>(encoding);
  input.file.assign(reinterpret_cast<const char*>(data) + at, size - at);
  // Read sizes that put block boundaries everywhere: CR|LF, inside chunks, at 65534.
  const std::size_t sizes[] = {1, 2, 3, 7, 64, 65533, 65534, 65535, 4096, 13};
  for (unsigned index = 0; index < 5; ++index)
    input.pieces.push_back(sizes[(seed + index * 3) % 10]);
  return input;
}

struct Report {
  std::string text;
  FileOutcome count;
};

Report check(const FuzzInput& input, std::vector<std::size_t> pieces, ScanPath path) {
  RulePlan plan(input.settings, path);
  MemorySource source(input.file, std::move(pieces));
  std::vector<char> block(readBlockSize);
  Report report{"", {0, 0}};
  {
    ReportOutput out(appendTo, &report.text);
    report.count = checkText(source, block.data(), plan, out);
  }
  return report;
}

// Lines of the text as text mode reads it: LFs up to the end mark, and a last line
// without LF. CR LF pairs are one LF and lone CRs no line end, so CRs change nothing.
std::int64_t expectedLines(const std::string& file, InputEncoding encoding) {
  bool mark = encoding == InputEncoding::Utf8 && file.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::string text = file.substr(mark ? 3 : 0);
  if (endsTextAtMark(encoding)) text = text.substr(0, text.find('\x1A'));
  std::int64_t lines = 0;
  for (char byte : text) lines += byte == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

// The characters of an excerpt as the report counts them: bytes, or with UTF-8 whole
// well-formed sequences and single other bytes.
std::size_t excerptCharacters(const std::string& excerpt, InputEncoding encoding) {
  if (encoding != InputEncoding::Utf8) return excerpt.size();
  std::size_t characters = 0;
  for (std::size_t at = 0; at < excerpt.size(); ++characters)
    at += static_cast<std::size_t>(characterLength(excerpt.data() + at, excerpt.size() - at));
  return characters;
}

// Walks the report entry by entry and checks each number and excerpt.
void checkEntries(const std::string& text, std::int64_t total, InputEncoding encoding) {
  const std::string labelLead = "\r\n           + ";
  std::size_t at = 0;
  while (at < text.size()) {
    require(text.compare(at, 2, "\r\n") == 0, "every entry and label starts with CR LF");
    if (text.compare(at, labelLead.size(), labelLead) == 0) {
      std::size_t next = text.find("\r\n", at + 2);
      at = next == std::string::npos ? text.size() : next;
      continue;
    }
    std::size_t digits = at + 2;
    while (digits < text.size() && text[digits] == ' ') ++digits;
    std::int64_t number = 0;
    std::size_t first = digits;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      number = number * 10 + (text[digits++] - '0');
    }
    require(digits > first && digits - (at + 2) >= 5, "a number of at least five columns");
    require(number >= 1 && number <= total + 1, "entry numbers lie in 1 .. total + 1");
    require(text.compare(digits, 4, "    ") == 0, "four blanks after the number");
    // The excerpt has no LF, so the first CR LF after it is the next label's.
    std::size_t end = text.find("\r\n", digits + 4);
    if (end == std::string::npos) end = text.size();
    std::string excerpt = text.substr(digits + 4, end - digits - 4);
    require(excerptCharacters(excerpt, encoding) == 60, "the excerpt fills 60 columns");
    require(excerpt.find('\n') == std::string::npos, "no LF in an excerpt");
    at = end;
  }
}

// The line numbers of a report's entries, in order.
std::vector<std::int64_t> entryLines(const std::string& text) {
  const std::string labelLead = "\r\n           + ";
  std::vector<std::int64_t> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = text.find("\r\n", at + 2);
    if (text.compare(at, labelLead.size(), labelLead) != 0)
      lines.push_back(std::strtoll(text.c_str() + at + 2, nullptr, 10));
    at = next == std::string::npos ? text.size() : next;
  }
  return lines;
}

// The same bytes as a .aff: whatever they hold, the facts are bounded and terminated.
void checkAffixReader(const std::string& file) {
  MemorySource source(file, {7, 4096, 1});
  AffixFacts facts = readAffixFacts(source);
  require(std::strlen(facts.setName) <= AffixFacts::longestName, "a SET name fits its field");
  require(!facts.hasSet || facts.holdsNul || facts.setName[0] != '\0', "a SET line has a name");
  // And as --aff reads an .aff whole: every line's faults, whatever its bytes.
  AffixFaults faults = findAffixFaults(file.data(), file.size(), facts);
  require(!faults.holds(0, AffixFault::nulByte), "no fault stands before line 1");
  // The walk goes from one line with a fault to the next, in any read sizes: it reports
  // each of them once, and no other line.
  RulePlan plan =
      RulePlan(CheckSettings{}, widestScanPath()).forAffix(InputEncoding::Utf8, &faults);
  MemorySource text(file, {7, 65535, 1});
  std::vector<char> block(readBlockSize);
  std::string report;
  FileOutcome count{0, 0};
  {
    ReportOutput out(appendTo, &report);
    count = checkText(text, block.data(), plan, out);
  }
  std::vector<std::int64_t> faulty;
  for (std::int64_t line = 1; line <= count.lines; ++line) {
    for (int fault = 0; fault < affixFaultCount; ++fault) {
      if (faults.holds(line, static_cast<AffixFault>(fault))) {
        faulty.push_back(line);
        break;
      }
    }
  }
  require(entryLines(report) == faulty, "--aff reports the lines with a fault, each once");
}

// The same bytes as a list's sample of lines: whatever they hold, the guess is one of
// the single-byte encodings, and the counts add up.
void checkEncodingGuess(const std::string& file) {
  EncodingSample sample;
  std::size_t start = 0;
  while (start <= file.size() && !sample.isFull()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    sample.add(file.data() + start, end - start);
    start = end + 1;
  }
  InputEncoding guess = InputEncoding::Utf8;
  SampleReading best = bestReading(sample, guess);
  require(isSingleByteDecoded(guess), "the guess is a single-byte encoding");
  require(best.oneScript + best.mixed <= best.words, "no word is counted twice");
  mostWordsMix(sample, InputEncoding::Classic1251);
}

}  // namespace

// Keeps the mended text.
class MendedText : public MendSink {
 public:
  bool line(LineBytes, LineBytes after, bool) override {
    if (after.bytes != nullptr) text.append(after.bytes, after.length);
    return true;
  }
  std::string text;
};

// The mends of the rules on, read in `pieces`; false when the mender refused the text.
bool mend(const std::string& file, const FuzzInput& input, std::vector<std::size_t> pieces,
          std::string& text) {
  RuleSet rules = 0;
  for (int rule = 0; rule < ruleCount; ++rule) {
    if (input.settings.rules.on[rule]) rules |= ruleBit(rule);
  }
  MendRules mends = mendsOf(rules);
  mends.countLine = input.settings.dictionary;
  MendReading reading{input.settings.encoding, input.settings.dictionary, input.settings.flags};
  MendedText first;
  LineMender counter(mends, reading, first);
  MemorySource counted(file, pieces);
  int readError = 0;
  if (!mendSource(counted, counter, readError)) return false;
  MendedText sink;
  LineMender mender(mends, reading, sink, counter.entries());
  MemorySource source(file, std::move(pieces));
  require(mendSource(source, mender, readError), "a text mended once mends again");
  text = sink.text;
  return true;
}

// --fix's promise: mended once is mended, whatever the read sizes.
void checkMends(const FuzzInput& input) {
  std::string once, pieces, twice;
  if (!mend(input.file, input, {}, once)) return;
  require(mend(input.file, input, input.pieces, pieces) && pieces == once,
          "the mends do not depend on the read sizes");
  require(mend(once, input, input.pieces, twice) && twice == once,
          "a second --fix changes no byte");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input = decode(data, size);
  checkAffixReader(input.file);
  checkEncodingGuess(input.file);
  checkMends(input);
  Report whole = check(input, {}, widestScanPath());
  Report pieces = check(input, input.pieces, widestScanPath());
  require(whole.text == pieces.text, "the report does not depend on the read sizes");
  require(whole.count.lines == pieces.count.lines, "nor the line total");
  // One other scan path per input, in turn, so that each run stays quick.
  ScanPaths paths = builtScanPaths();
  ScanPath other = paths.first[size % paths.count];
  if (other != widestScanPath() && runsScanPath(other)) {
    Report scanned = check(input, input.pieces, other);
    require(scanned.text == whole.text, "every scan path gives the same report");
    require(scanned.count.lines == whole.count.lines, "and the same total");
  }
  InputEncoding encoding = input.settings.encoding;
  require(whole.count.lines == expectedLines(input.file, encoding),
          "the total counts every line once");
  checkEntries(whole.text, whole.count.lines, encoding);
  return 0;
}
