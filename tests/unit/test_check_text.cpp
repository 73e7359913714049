// checkText against a plain model of the report, on random dictionaries read in
// random pieces: the fast paths must never show in the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "check/input_code_pages.h"
#include "check/line_checker.h"
#include "check/predicates.h"
#include "memory_source.h"
#include "string_sink.h"

namespace {

const char* const labels[] = {
    "uppecase",       "lowercase",          "english letter", "non-english letter",
    "russian letter", "non-russian letter", "letter",         "non letter",
    "whitespace",     "non whitespace",     "apostrophe",     "non apostrophe",
    "quotation",      "non quotation",      "hyphen",         "non hyphen",
    "underline",      "non underline",      "chr. marker",    "non chr. marker",
    "str. marker",    "non str. marker"};
const char letters[] = "CcEeRrLlWwAaQqHhUuMmSs";

// Text mode, one step at a time: CR LF is LF, 0x1A ends the text.
std::string translate(const std::string& raw) {
  std::string text;
  for (std::size_t index = 0; index < raw.size(); ++index) {
    if (raw[index] == 0x1A) break;
    if (raw[index] == '\r' && index + 1 < raw.size() && raw[index + 1] == '\n') continue;
    text += raw[index];
  }
  return text;
}

bool holds(char letter, const std::string& chunk, InputEncoding encoding) {
  unsigned char first = static_cast<unsigned char>(chunk[0]);
  unsigned char translated = toWin1251(first, encoding);
  switch (letter) {
    case 'C':
      return isUpperLetter(translated);
    case 'c':
      return isLowerLetter(translated);
    case 'E':
      return isEnglishLetter(first);
    case 'e':
      return !isEnglishLetter(first);
    case 'R':
      return isRussianLetter(translated);
    case 'r':
      return !isRussianLetter(translated);
    case 'L':
      return isLetter(translated);
    case 'l':
      return !isLetter(translated);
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
      return chunk.find('@') != std::string::npos;
    case 'm':
      return chunk.find('@') == std::string::npos;
    case 'S':
      return chunk.find("@#$") != std::string::npos;
    case 's':
      return chunk.find("@#$") == std::string::npos;
  }
  return false;
}

// The report of one text as the rules describe it, chunk by chunk.
std::string modelReport(const std::string& raw, const std::string& options,
                        InputEncoding encoding) {
  std::string text = translate(raw), out;
  // A letter switches its partner off, so only the later of two partners counts.
  std::string on;
  for (char option : options) {
    const char* found = std::strchr(letters, option);
    if (option == '\0' || found == nullptr) continue;
    char partner = letters[(found - letters) ^ 1];
    on.erase(std::remove(on.begin(), on.end(), partner), on.end());
    on += option;
  }
  bool dollar = options.find('$') != std::string::npos;
  long long lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lineFeed = text.find('\n', at);
    std::size_t lineEnd = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    std::size_t length = std::min(lineEnd - at, chunkCapacity);
    std::string chunk = text.substr(at, length);
    bool overLong = length == chunkCapacity && at + length < lineEnd;
    std::string held;
    for (int rule = 0; rule < 22; ++rule) {
      if (on.find(letters[rule]) != std::string::npos && holds(letters[rule], chunk, encoding)) {
        held += std::string("\r\n           + ") + labels[rule];
      }
    }
    if (!held.empty() || (dollar && overLong)) {
      std::string excerpt = chunk.substr(0, 60);
      excerpt = excerpt.substr(0, excerpt.find('\n'));
      excerpt = excerpt.substr(0, excerpt.find('\0'));
      char number[40];
      std::snprintf(number, sizeof number, "\r\n%5lld    ", lines + 1);
      out += number + excerpt + std::string(60 - excerpt.size(), ' ') + held;
      if (overLong) out += "\r\n           + exceed size";
    }
    if (!overLong) ++lines;
    at += length;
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
  LineCount count{0, 0};
  {
    ReportOutput report(appendTo, &out);
    count = checkText(source, block.data(), plan, report);
  }
  return out + "|" + std::to_string(count.lines);
}

// A dictionary of short words with the faults the rules look for, now and then a
// line around the buffer's capacity, CR LF pairs and a rare end mark.
std::string randomDictionary(std::mt19937& random) {
  const std::string starts = "Aa\xC0\xE0\xA8\xB8 \t'\"-_1@\r\x80\xB3\xAA";
  std::string text;
  int lines = static_cast<int>(random() % 3000);
  for (int line = 0; line < lines; ++line) {
    unsigned kind = random() % 1000;
    if (kind < 4) {
      std::size_t around = chunkCapacity - 3 + random() % 6;
      text += std::string(around * (1 + random() % 2), 'x');
    } else {
      text += starts[random() % starts.size()];
      for (unsigned length = random() % 20; length > 0; --length) {
        unsigned pick = random() % 40;
        text += pick == 0 ? '@' : pick == 1 ? '#' : pick == 2 ? '$' : pick == 3 ? '\0' : 'k';
      }
    }
    unsigned ending = random() % 100;
    text += ending < 10 ? "\r\n" : ending < 11 ? "\r" : ending < 12 ? "" : "\n";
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

TEST(CheckText, MatchesThePlainModelOnRandomDictionaries) {
  const char* const selections[] = {"C",   "c",  "e",    "MS",    "ms", "$",
                                    "CEW", "Rr", "Llq$", "AQHUM", "wS", "ahus$"};
  const InputEncoding encodings[] = {InputEncoding::Win1251, InputEncoding::Cp866,
                                     InputEncoding::Koi8};
  std::mt19937 random(12345);
  for (int round = 0; round < 60; ++round) {
    std::string raw = randomDictionary(random);
    std::string options = selections[round % 12];
    InputEncoding encoding = encodings[round % 3];
    std::string expected = modelReport(raw, options, encoding);
    std::vector<std::size_t> pieces = {1 + random() % 70000, 1 + random() % 7, 1 + random() % 300};
    // Every scan path this processor runs gives the same bytes.
    for (ScanPath path : {ScanPath::portable, ScanPath::sse2, ScanPath::ssse3, ScanPath::avx2}) {
      if (!runsScanPath(path)) continue;
      EXPECT_EQ(firstDifference(realReport(raw, options, encoding, {}, path), expected), "")
          << "round " << round << ", options " << options << ", " << scanPathName(path);
      EXPECT_EQ(firstDifference(realReport(raw, options, encoding, pieces, path), expected), "")
          << "round " << round << ", pieces, " << scanPathName(path);
    }
  }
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
