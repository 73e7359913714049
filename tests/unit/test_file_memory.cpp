// The memory of the rules that judge a line against its file: the table of seen texts
// against a map, and a file whose memory runs out mid-way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "check/rules/file_memory.h"
#include "platform/system.h"

namespace {

// Texts that share long prefixes and lengths, so that near misses meet in the table.
std::string randomText(std::mt19937& random) {
  std::string text(random() % 3 == 0 ? 40 : 1 + random() % 9, 'w');
  for (int changes = 0; changes < 2; ++changes) {
    text[random() % text.size()] = static_cast<char>(random() % 4);  // NULs among them
  }
  return text;
}

TEST(SeenLines, FindsTheFirstLineOfEveryRepeatedTextAsAMapDoes) {
  std::mt19937 random(99);
  SeenLines seen;
  std::map<std::string, std::int64_t> oracle;
  for (std::int64_t line = 1; line <= 300000; ++line) {
    std::string text = randomText(random);
    auto found = oracle.emplace(text, line);
    std::int64_t expected = found.second ? 0 : found.first->second;
    ASSERT_EQ(seen.find(text.data(), text.size(), line), expected) << "line " << line;
  }
}

// The table split in parts, each kept in the file's order as one job keeps its part,
// gives every line the first line of its text, as the map does, and so does a look-up
// that tells the lines ahead and follows runs of copies in each part.
TEST(SplitLines, GivesEveryLineItsFirstLineAsAMapDoes) {
  std::mt19937 random(17);
  std::vector<std::string> texts;
  for (int line = 0; line < 40000; ++line) {
    // Runs of copies of the first lines among random texts.
    texts.push_back(line >= 20000 && line % 3 != 0 ? texts[static_cast<std::size_t>(line) - 20000]
                                                   : randomText(random));
  }
  for (int parts : {1, 3, 8}) {
    SplitLines lines(parts);
    for (int part = 0; part < parts; ++part) {
      for (std::size_t at = 0; at < texts.size(); ++at) {
        std::uint64_t hash = hashOfText(texts[at].data(), texts[at].size());
        if (lines.partOf(hash) != part) continue;
        ASSERT_GE(lines.part(part).find(texts[at].data(), texts[at].size(),
                                        static_cast<std::int64_t>(at) + 1),
                  0);
      }
    }
    SplitLookup lookup(&lines);
    std::map<std::string, std::int64_t> oracle;
    for (std::size_t at = 0; at < texts.size(); ++at) {
      if (at % 5 == 0 && at + 1 < texts.size()) {
        const std::string& ahead = texts[at + 1];
        lookup.expectLine(Chunk{ahead.data(), ahead.size(), true, true});
      }
      std::int64_t first =
          oracle.emplace(texts[at], static_cast<std::int64_t>(at) + 1).first->second;
      ASSERT_EQ(lookup.firstLineOf(texts[at].data(), texts[at].size()), first)
          << parts << " parts, line " << at + 1;
    }
    const char absent[] = "never kept";
    EXPECT_EQ(lookup.firstLineOf(absent, sizeof absent - 1), 0);
  }
}

// The hash reads every byte of a short text, and nothing past it.
TEST(HashOfText, TellsApartTextsThatDifferInOneByteOrInLength) {
  const char bytes[] = "abcdefghijklmnopqrstuvwxyz";
  for (std::size_t length = 0; length <= 17; ++length) {
    std::string text(bytes, length);
    std::uint64_t hash = hashOfText(text.data(), text.size());
    EXPECT_NE(hash, hashOfText(bytes, length + 1)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = text;
      changed[at] = 'Z';
      EXPECT_NE(hash, hashOfText(changed.data(), changed.size())) << length << " at " << at;
    }
  }
}

// Copies of a list in order take the path that tries the record after the last one
// found; long texts leave unused ends in the arena's blocks, which that path skips.
TEST(SeenLines, FindsCopiesInOrderAcrossTheArenasBlocks) {
  std::mt19937 random(3);
  std::vector<std::string> texts;
  for (int index = 0; index < 300; ++index) {
    std::size_t length = 1 + random() % (random() % 2 ? 16 : chunkCapacity);
    texts.push_back(std::to_string(index) + std::string(length, 'q'));
  }
  SeenLines seen;
  std::map<std::string, std::int64_t> oracle;
  std::int64_t line = 0;
  for (int copy = 0; copy < 3; ++copy) {
    for (std::size_t index = 0; index < texts.size(); ++index) {
      // Now and then a text out of order, or a new one, breaks the run.
      const std::string text = random() % 50 == 0   ? texts[random() % texts.size()]
                               : random() % 50 == 0 ? "new" + std::to_string(line)
                                                    : texts[index];
      auto found = oracle.emplace(text, ++line);
      ASSERT_EQ(seen.find(text.data(), text.size(), line), found.second ? 0 : found.first->second)
          << "line " << line;
    }
  }
}

TEST(SeenLines, KeepsTextsUpToTheLongestChunk) {
  SeenLines seen;
  std::string longest(chunkCapacity, 'x'), shorter(chunkCapacity - 1, 'x');
  EXPECT_EQ(seen.find(longest.data(), longest.size(), 1), 0);
  EXPECT_EQ(seen.find(shorter.data(), shorter.size(), 2), 0);
  EXPECT_EQ(seen.find(longest.data(), longest.size(), 3), 1);
  EXPECT_EQ(seen.find(shorter.data(), shorter.size(), 4), 2);
}

int allowedAllocations = 0;
void* failAfterAllowed(std::size_t bytes) {
  return allowedAllocations-- > 0 ? std::malloc(bytes) : nullptr;
}

// However few allocations succeed, a text is either found, kept, or the memory is
// reported spent; never a wrong line.
TEST(SeenLines, RunningOutOfMemoryNeverGivesAWrongAnswer) {
  for (int allowed = 0; allowed < 6; ++allowed) {
    std::mt19937 random(7);
    std::map<std::string, std::int64_t> oracle;
    allowedAllocations = allowed;
    platform::setAllocationHook(failAfterAllowed);
    bool spent = false;
    {
      SeenLines seen;
      for (std::int64_t line = 1; line <= 200000 && !spent; ++line) {
        std::string text = randomText(random) + std::to_string(line % 50000);
        auto found = oracle.emplace(text, line);
        std::int64_t answer = seen.find(text.data(), text.size(), line);
        spent = answer < 0;
        if (!spent) {
          ASSERT_EQ(answer, found.second ? 0 : found.first->second);
        }
      }
    }
    platform::setAllocationHook(nullptr);
    EXPECT_TRUE(spent) << allowed << " allocations";
  }
}

}  // namespace
