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
      const std::string text = random() % 50 == 0 ? texts[random() % texts.size()]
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
