/*
 * Runs FileFinder over real files in a temporary folder, and checks the platform calls that tell
 * whether a short read marks the end of a file. A search goes one way: setPattern takes the
 * pattern, each next() that returns true makes one entry current, the entry calls describe that
 * entry, and close ends the search. findAll takes this whole course and returns names with their
 * directory mark, which most comparisons here rest on. The platform tests depend on what is
 * mounted, so they skip where the system gives them nothing to check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <string>
#include <vector>

#include "finder/file_finder.h"
#include "platform/system.h"
#include "temp_folder.h"

namespace {

struct Found {
  std::string name;
  bool directory;
  bool operator==(const Found& other) const {
    return name == other.name && directory == other.directory;
  }
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << found.name << (found.directory ? "/" : "");
}

// Collects the entries in the order in which the finder yields them, so comparing the result also
// checks the sorting. It asks once more after the end, because next() must not start over.
std::vector<Found> findAll(const std::string& pattern) {
  FileFinder finder;
  EXPECT_TRUE(finder.setPattern(pattern.c_str()));
  std::vector<Found> found;
  while (finder.next()) {
    const WIN32_FIND_DATAA& entry = finder.entry();
    found.push_back({entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  }
  EXPECT_FALSE(finder.next()) << "exhausted stays exhausted";
  finder.close();
  return found;
}

class FinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("b.txt", "b\n");
    folder.write("a.txt", "a\n");
    // Needs a file system that tells case apart; elsewhere this would write over b.txt.
    folder.write("B.TXT", "B\n");
    folder.write(".hidden.txt", "h\n");
    folder.write("notes.dic", "n\n");
    folder.makeFolder("sub.txt");
    folder.write("sub.txt/inner.txt", "i\n");
    // The target is relative to the link's own folder, so the link leads to the folder sub.txt
    // beside it.
    symlink("sub.txt", (folder / "link.txt").c_str());
    symlink("missing", (folder / "dangling.txt").c_str());
  }
  TempFolder folder;
};

TEST_F(FinderTest, YieldsMatchingBareNamesSortedByBytes) {
  // link.txt counts as a directory because its target is one, and dangling.txt as a file because
  // its target does not exist. B.TXT is left out since case matters.
  std::vector<Found> expected = {{".hidden.txt", false},  {"a.txt", false},   {"b.txt", false},
                                 {"dangling.txt", false}, {"link.txt", true}, {"sub.txt", true}};
  EXPECT_EQ(findAll(folder / "*.txt"), expected);
}

TEST_F(FinderTest, MatchesWithTheWildcardsOfThisPlatform) {
  EXPECT_EQ(findAll(folder / "?.txt"), (std::vector<Found>{{"a.txt", false}, {"b.txt", false}}));
  EXPECT_EQ(findAll(folder / "B.TXT"), (std::vector<Found>{{"B.TXT", false}}));
  EXPECT_EQ(findAll(folder / "[n]*"), (std::vector<Found>{{"notes.dic", false}}));
  std::vector<Found> all = findAll(folder / "*");
  // Asserted, not expected, because the next lines index the first two entries.
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], (Found{".", true}));
  // By bytes "." is a prefix of "..", and ".." comes before ".hidden.txt" since '.' is less than
  // 'h'.
  EXPECT_EQ(all[1], (Found{"..", true}));
  EXPECT_EQ(findAll(folder / "sub.txt/*.txt"), (std::vector<Found>{{"inner.txt", false}}));
}

TEST_F(FinderTest, ANameWithoutWildcardsIsLookedUpAsTheSearchWouldFindIt) {
  EXPECT_EQ(findAll(folder / "a.txt"), (std::vector<Found>{{"a.txt", false}}));
  EXPECT_EQ(findAll(folder / "link.txt"), (std::vector<Found>{{"link.txt", true}}));
  // The link's own name is enough for a match, so the look-up may not give up when the target is
  // missing.
  EXPECT_EQ(findAll(folder / "dangling.txt"), (std::vector<Found>{{"dangling.txt", false}}));
  EXPECT_EQ(findAll(folder / "sub.txt"), (std::vector<Found>{{"sub.txt", true}}));
  EXPECT_EQ(findAll(folder / "."), (std::vector<Found>{{".", true}}));
  EXPECT_TRUE(findAll(folder / "A.txt").empty());
  EXPECT_TRUE(findAll(folder / "missing/a.txt").empty());
}

TEST_F(FinderTest, FindsNothingWithoutAMatchOrAFolder) {
  EXPECT_TRUE(findAll(folder / "*.none").empty());
  EXPECT_TRUE(findAll(folder / "missing/*").empty());
  // After the last slash the pattern holds no name, and an empty name matches nothing.
  EXPECT_TRUE(findAll(folder.path() + "/").empty());
  EXPECT_TRUE(findAll(folder / "a.txt/*").empty());
}

TEST(Finder, TakesPatternsOfUpTo259Characters) {
  FileFinder finder;
  EXPECT_TRUE(finder.setPattern(std::string(259, 'p').c_str()));
  // 259 characters and the closing NUL fill MAX_PATH, 260; one more character is refused, and
  // next() then finds nothing.
  EXPECT_FALSE(finder.setPattern(std::string(260, 'p').c_str()));
  EXPECT_FALSE(finder.next());
}

TEST_F(FinderTest, EntryPathKeepsTheFolderPart) {
  FileFinder finder;
  std::string pattern = folder / "a*";
  ASSERT_TRUE(finder.setPattern(pattern.c_str()));
  ASSERT_TRUE(finder.next());
  // Room for a folder part and a name that are each shorter than MAX_PATH.
  char path[2 * MAX_PATH];
  ASSERT_TRUE(finder.entryPath(path, sizeof path));
  EXPECT_EQ(std::string(path), folder / "a.txt");
  EXPECT_EQ(std::string(finder.entry().cFileName), "a.txt");
}

// close must do no harm before any pattern, after a search that failed, and when called twice.
TEST(Finder, CloseIsSafeInEveryState) {
  FileFinder unused;
  unused.close();
  FileFinder failed;
  ASSERT_TRUE(failed.setPattern("/nonexistent-folder-for-quibra/*"));
  EXPECT_FALSE(failed.next());
  failed.close();
  failed.close();
  EXPECT_EQ(FindClose(INVALID_HANDLE_VALUE), 0);
}

TEST_F(FinderTest, OnlyAFileOfItsOwnIsPlain) {
  mkfifo((folder / "pipe.txt").c_str(), 0600);
  FileFinder finder;
  std::string pattern = folder / "*.txt";
  ASSERT_TRUE(finder.setPattern(pattern.c_str()));
  std::vector<std::string> plain;
  while (finder.next()) {
    // "*.txt" also matches the FIFO, the folder and both links, so the list shows that they are
    // told apart and not just unmatched.
    if (finder.entryIsPlainFile()) plain.push_back(finder.entryName());
  }
  // Links, directories and FIFOs may not end where a read comes up short.
  EXPECT_EQ(plain, (std::vector<std::string>{".hidden.txt", "a.txt", "b.txt"}));
}

// The type of the file system that holds `folder`, or 0 when it cannot be asked.
unsigned long fileSystemOf(const char* folder) {
  struct statfs system;
  if (statfs(folder, &system) != 0) return 0;
  // The type of f_type differs between architectures and may be signed; the mask removes the bits
  // of a sign extension, so the comparison holds.
  return static_cast<unsigned long>(system.f_type) & 0xFFFFFFFFu;
}

TEST(Platform, AShortReadIsNoEndOnFileSystemsThatMakeTheirFilesUp) {
  static constexpr struct {
    const char* folder;
    unsigned long type;
  } madeUp[] = {{"/proc/", 0x9FA0}, {"/sys/", 0x62656572}};
  std::uint64_t device = 0;
  EXPECT_FALSE(platform::endsAtShortRead("/nonexistent-folder-for-quibra/", device));
  std::string skipped;
  for (const auto& system : madeUp) {
    // A chroot may leave them unmounted: then the folder is a plain one.
    if (fileSystemOf(system.folder) != system.type) {
      skipped += std::string(" ") + system.folder;
      continue;
    }
    EXPECT_FALSE(platform::endsAtShortRead(system.folder, device)) << system.folder;
  }
  // Comes after the loop, so that a file system which is mounted has been checked even if the
  // other is not.
  if (!skipped.empty()) GTEST_SKIP() << "not mounted with their own file system here:" << skipped;
}

TEST(Platform, AShortReadIsTrustedOnlyOnTheFoldersOwnDevice) {
  TempFolder folder;
  folder.write("a.txt", "x\n");
  std::string path = folder.path() + "/";
  std::uint64_t device = 0;
  if (!platform::endsAtShortRead(path.c_str(), device)) {
    GTEST_SKIP() << "the temporary folder is on no file system known to end at a short read";
  }
  int file = platform::openForReading((path + "a.txt").c_str());
  ASSERT_GE(file, 0);
  platform::FileFacts facts = platform::factsOfOpenFile(file);
  platform::closeFile(file);
  EXPECT_EQ(facts.size, 2);
  // The device that endsAtShortRead wrote for the folder must be the one that an open file in it
  // reports, or the two could not be compared.
  EXPECT_EQ(facts.device, device);
  // What is mounted from elsewhere has a device of its own.
  int mounted = platform::openForReading("/proc/self/status");
  if (mounted >= 0) {
    EXPECT_NE(platform::factsOfOpenFile(mounted).device, device);
    platform::closeFile(mounted);
  }
}

}  // namespace
