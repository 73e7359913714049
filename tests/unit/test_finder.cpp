#include <gtest/gtest.h>
#include <sys/stat.h>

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
    folder.write("B.TXT", "B\n");
    folder.write(".hidden.txt", "h\n");
    folder.write("notes.dic", "n\n");
    folder.makeFolder("sub.txt");
    folder.write("sub.txt/inner.txt", "i\n");
    symlink("sub.txt", (folder / "link.txt").c_str());
    symlink("missing", (folder / "dangling.txt").c_str());
  }
  TempFolder folder;
};

TEST_F(FinderTest, YieldsMatchingBareNamesSortedByBytes) {
  std::vector<Found> expected = {{".hidden.txt", false},  {"a.txt", false},   {"b.txt", false},
                                 {"dangling.txt", false}, {"link.txt", true}, {"sub.txt", true}};
  EXPECT_EQ(findAll(folder / "*.txt"), expected);
}

TEST_F(FinderTest, MatchesWithTheWildcardsOfThisPlatform) {
  EXPECT_EQ(findAll(folder / "?.txt"), (std::vector<Found>{{"a.txt", false}, {"b.txt", false}}));
  EXPECT_EQ(findAll(folder / "B.TXT"), (std::vector<Found>{{"B.TXT", false}}));
  EXPECT_EQ(findAll(folder / "[n]*"), (std::vector<Found>{{"notes.dic", false}}));
  std::vector<Found> all = findAll(folder / "*");
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], (Found{".", true}));
  EXPECT_EQ(all[1], (Found{"..", true}));
  EXPECT_EQ(findAll(folder / "sub.txt/*.txt"), (std::vector<Found>{{"inner.txt", false}}));
}

TEST_F(FinderTest, ANameWithoutWildcardsIsLookedUpAsTheSearchWouldFindIt) {
  EXPECT_EQ(findAll(folder / "a.txt"), (std::vector<Found>{{"a.txt", false}}));
  EXPECT_EQ(findAll(folder / "link.txt"), (std::vector<Found>{{"link.txt", true}}));
  EXPECT_EQ(findAll(folder / "dangling.txt"), (std::vector<Found>{{"dangling.txt", false}}));
  EXPECT_EQ(findAll(folder / "sub.txt"), (std::vector<Found>{{"sub.txt", true}}));
  EXPECT_EQ(findAll(folder / "."), (std::vector<Found>{{".", true}}));
  EXPECT_TRUE(findAll(folder / "A.txt").empty());
  EXPECT_TRUE(findAll(folder / "missing/a.txt").empty());
}

TEST_F(FinderTest, FindsNothingWithoutAMatchOrAFolder) {
  EXPECT_TRUE(findAll(folder / "*.none").empty());
  EXPECT_TRUE(findAll(folder / "missing/*").empty());
  EXPECT_TRUE(findAll(folder.path() + "/").empty());
  EXPECT_TRUE(findAll(folder / "a.txt/*").empty());
}

TEST(Finder, TakesPatternsOfUpTo259Characters) {
  FileFinder finder;
  EXPECT_TRUE(finder.setPattern(std::string(259, 'p').c_str()));
  EXPECT_FALSE(finder.setPattern(std::string(260, 'p').c_str()));
  EXPECT_FALSE(finder.next());
}

TEST_F(FinderTest, EntryPathKeepsTheFolderPart) {
  FileFinder finder;
  std::string pattern = folder / "a*";
  ASSERT_TRUE(finder.setPattern(pattern.c_str()));
  ASSERT_TRUE(finder.next());
  char path[2 * MAX_PATH];
  ASSERT_TRUE(finder.entryPath(path, sizeof path));
  EXPECT_EQ(std::string(path), folder / "a.txt");
  EXPECT_EQ(std::string(finder.entry().cFileName), "a.txt");
}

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
    if (finder.entryIsPlainFile()) plain.push_back(finder.entryName());
  }
  // Links, directories and FIFOs may not end where a read comes up short.
  EXPECT_EQ(plain, (std::vector<std::string>{".hidden.txt", "a.txt", "b.txt"}));
}

TEST(Platform, AShortReadIsNoEndOnFileSystemsThatMakeTheirFilesUp) {
  EXPECT_FALSE(platform::endsAtShortRead("/proc/"));
  EXPECT_FALSE(platform::endsAtShortRead("/sys/"));
  EXPECT_FALSE(platform::endsAtShortRead("/nonexistent-folder-for-quibra/"));
}

}  // namespace
