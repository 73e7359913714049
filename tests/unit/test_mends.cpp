// The mends apart from the run: the lines a mender hands on, the reads in pieces, and the
// rewrite that must leave the original whole when it changed meanwhile.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "check/fix/line_mender.h"
#include "check/fix/mended_file.h"
#include "check/rules/report_rules.h"
#include "memory_source.h"
#include "temp_folder.h"

namespace {

// Keeps the mended text and what each line became.
class TextSink : public MendSink {
 public:
  // A null `after` stands for a line that the mends drop, so nothing is added to the text.
  // Returning true lets the mender go on.
  bool line(LineBytes, LineBytes after, bool changed) override {
    if (after.bytes != nullptr) text.append(after.bytes, after.length);
    changes += changed ? 1 : 0;
    return true;
  }
  std::string text;
  int changes = 0;
};

// Turns letters such as "TD" into a set of rule bits, then into the mends for them.
MendRules rulesOf(const std::string& letters) {
  RuleSet rules = 0;
  for (char letter : letters) rules |= ruleBit(ruleIndex(static_cast<unsigned char>(letter)));
  return mendsOf(rules);
}

std::string mended(const std::string& text, const std::string& letters,
                   std::vector<std::size_t> pieces = {}) {
  TextSink sink;
  LineMender mender(rulesOf(letters), MendReading{InputEncoding::Utf8}, sink);
  MemorySource source(text, std::move(pieces));
  int readError = 0;
  EXPECT_TRUE(mendSource(source, mender, readError));
  return sink.text;
}

std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Lists all names but "." and "..", so a temporary file left behind by a rewrite would show up.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

}  // namespace

TEST(Mends, LinesAcrossReadsOfAnySizeMendAlike) {
  std::string text = " a \r\n\nb\nb \nlast ";
  for (std::size_t piece : {1u, 2u, 3u, 7u}) {
    // " a \r" becomes "a", the empty line goes, "b " is trimmed to "b" and then dropped as a copy
    // of the line before, and "last " gets a line feed. The trimming has to come before the search
    // for copies, or the second b would stay.
    EXPECT_EQ(mended(text, "TWZDNF", {piece}), "a\nb\nlast\n") << piece;
  }
}

TEST(Mends, OverLongLinesAreNeverDuplicates) {
  // The check compares no line too long for one chunk, so neither do the mends.
  std::string longLine(chunkCapacity + 10, 'x');
  // Only the first line ends in a blank. Once that is cut off both lines are equal, and still both
  // must stay.
  std::string text = longLine + " \n" + longLine + "\n";
  EXPECT_EQ(mended(text, "TD"), longLine + "\n" + longLine + "\n");
}

TEST(Mends, UnchangedLinesAreHandedOnAsTheyCame) {
  TextSink sink;
  LineMender mender(rulesOf("TWNZDF"), MendReading{InputEncoding::Utf8}, sink);
  MemorySource source("a\nb\r\nc\n");
  int readError = 0;
  ASSERT_TRUE(mendSource(source, mender, readError));
  EXPECT_EQ(sink.text, "a\nb\nc\n");
  // Only "b\r\n" changes, by losing its carriage return.
  EXPECT_EQ(sink.changes, 1);
  EXPECT_TRUE(mender.changedAny());
}

TEST(Mends, UtfSixteenIsRefused) {
  TextSink sink;
  LineMender mender(rulesOf("T"), MendReading{InputEncoding::Utf8}, sink);
  // The length is given because the text holds NULs: 2 bytes of mark and 3 units of 2 bytes make
  // 8. The literal is split so that the 'a' is not read as a digit of the hex escape.
  MemorySource source(
      std::string("\xFF\xFE"
                  "a\0 \0\n\0",
                  8));
  int readError = 0;
  EXPECT_FALSE(mendSource(source, mender, readError));
  // The refusal tells this failure apart from a read error, and nothing may have reached the sink.
  ASSERT_NE(mender.refusal(), nullptr);
  EXPECT_EQ(sink.text, "");
}

TEST(Mends, ReadErrorStopsTheMends) {
  TextSink sink;
  LineMender mender(rulesOf("T"), MendReading{InputEncoding::Utf8}, sink);
  MemorySource source("a \nb", {}, true);
  int readError = 0;
  EXPECT_FALSE(mendSource(source, mender, readError));
  EXPECT_EQ(readError, EIO);
}

// Writes the mends of the file at `path` through a MendedFile; the failure, or null.
const char* rewriteFile(const std::string& path, void (*meanwhile)(const std::string&)) {
  int file = open(path.c_str(), O_RDONLY);
  platform::FileIdentity identity;
  EXPECT_TRUE(platform::identityOfOpenFile(file, identity));
  // Static, so that the returned pointer outlives the call; the next call overwrites it.
  static char failure[512];
  failure[0] = '\0';
  {
    // Lives in an inner block, so it is destroyed before the file is closed and before the caller
    // looks at the folder.
    MendedFile target(path.c_str(), file, identity);
    LineMender mender(rulesOf("T"), MendReading{InputEncoding::Utf8}, target);
    // The content is copied into memory here, so what `meanwhile` writes later reaches the file
    // but not the mends.
    MemorySource source(contentOf(path));
    int readError = 0;
    EXPECT_TRUE(mendSource(source, mender, readError));
    // Runs after the whole text was read and before the original is replaced, the very gap in
    // which a change must be noticed.
    if (meanwhile != nullptr) meanwhile(path);
    platform::FileIdentity written;
    // replaceOriginal is tried only once finishWriting has succeeded. The message is copied
    // because the target is gone when the function returns.
    if (!target.finishWriting(written) || !target.replaceOriginal())
      std::snprintf(failure, sizeof failure, "%s", target.failure());
  }
  close(file);
  return failure[0] != '\0' ? failure : nullptr;
}

TEST(Mends, TheOriginalIsReplacedWhole) {
  TempFolder folder;
  folder.write("a.txt", "a \nb\n");
  EXPECT_EQ(rewriteFile(folder / "a.txt", nullptr), nullptr);
  EXPECT_EQ(contentOf(folder / "a.txt"), "a\nb\n");
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"a.txt"});
}

TEST(Mends, AFileChangedBetweenTheReadAndTheRenameStays) {
  TempFolder folder;
  folder.write("a.txt", "a \nb\n");
  const char* failure = rewriteFile(folder / "a.txt", [](const std::string& path) {
    // Appending takes the file from 5 bytes to 7. The blank after "a" must survive along with the
    // new line, since nothing of the mended text may reach the original.
    std::ofstream(path, std::ios::binary | std::ios::app) << "c\n";
  });
  ASSERT_NE(failure, nullptr);
  EXPECT_STREQ(failure, "it changed while it was read");
  EXPECT_EQ(contentOf(folder / "a.txt"), "a \nb\nc\n");
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"a.txt"});
}

namespace {

// The same mends with each line handed over alone, the slow way that judges every line.
std::string mendedLineByLine(const std::string& text, const MendRules& rules,
                             const MendReading& reading, std::int64_t& entries) {
  TextSink sink;
  LineMender mender(rules, reading, sink, entries);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lineFeed = text.find('\n', at);
    // A last line without a line feed runs to the end of the text: "a\nbc" is handed over as "a\n"
    // and "bc".
    std::size_t next = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    if (!mender.take(text.data() + at, next - at)) break;
    at = next;
  }
  mender.finish();
  // `entries` goes both ways: its value starts the mender's count, and the final count replaces
  // it.
  entries = mender.entries();
  return sink.text;
}

std::string mendedInBlocks(const std::string& text, const MendRules& rules,
                           const MendReading& reading, std::int64_t& entries) {
  TextSink sink;
  LineMender mender(rules, reading, sink, entries);
  // Reads of these sizes end in the middle of lines and also bring several lines at once, which
  // the slow way never sees.
  MemorySource source(text, {5, 64, 3});
  int readError = 0;
  mendSource(source, mender, readError);
  entries = mender.entries();
  return sink.text;
}

std::string randomList(std::mt19937& chance) {
  // "\xD0\x9F" is a whole UTF-8 letter, while "\xCF" alone is a lead byte without its follower, so
  // ill-formed lines occur too.
  static const char* const pieces[] = {"a", "b", " ", "\t", "\r", "\xD0\x9F", "\xCF", "@", "x"};
  static const char* const ends[] = {"\n", "\n", "\r\n"};
  std::string text = chance() % 5 == 0 ? "\xEF\xBB\xBF" : "";
  int lines = static_cast<int>(chance() % 40);
  for (int line = 0; line < lines; ++line) {
    // At most three pieces to a line make empty lines and copies frequent.
    int count = static_cast<int>(chance() % 4);
    for (int piece = 0; piece < count; ++piece) text += pieces[chance() % 9];
    text += ends[chance() % 3];
  }
  // Leaves the last line without its line feed, or, when there are no lines, cuts the byte order
  // mark to two bytes.
  if (chance() % 3 == 0 && !text.empty()) text.pop_back();
  return text;
}

}  // namespace

TEST(Mends, RunsOfLinesThatStayMendAsEachLineAlone) {
  // The walk that hands on runs of untouched lines whole must agree with the one that
  // judges every line, in every reading and with every set of mends.
  std::mt19937 chance(36);
  const InputEncoding readings[] = {InputEncoding::Utf8, InputEncoding::Classic1251,
                                    InputEncoding::Windows1251};
  for (int round = 0; round < 5000; ++round) {
    std::string text = randomList(chance);
    std::string letters;
    for (char letter : std::string("TWVNIZDBF")) {
      if (chance() % 3 == 0) letters += letter;
    }
    MendRules rules = rulesOf(letters);
    MendReading reading{readings[chance() % 3], chance() % 3 == 0};
    // Entries are counted only when the text is read as a dictionary, so the flag has to follow
    // the reading.
    rules.countLine = reading.dictionary;
    // Two variables, so that the count of the slow way does not become the start of the fast one.
    std::int64_t slowEntries = -1, fastEntries = -1;
    std::string slow = mendedLineByLine(text, rules, reading, slowEntries);
    std::string fast = mendedInBlocks(text, rules, reading, fastEntries);
    // The seed is fixed, so a failing round comes up again on the next run.
    ASSERT_EQ(fast, slow) << letters << " " << ::testing::PrintToString(text);
    ASSERT_EQ(fastEntries, slowEntries) << letters << " " << ::testing::PrintToString(text);
  }
}
