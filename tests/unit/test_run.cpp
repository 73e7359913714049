// The program run in-process, for what the command line cannot reach: failed allocations
// and output that refuses its bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/system.h"
#include "string_sink.h"
#include "temp_folder.h"

namespace {

// Allocation number `failing` (counted from 1) yields null; all others succeed.
int allocationCount = 0;
int failingAllocation = 0;
void* failChosenAllocation(std::size_t bytes) {
  return ++allocationCount == failingAllocation ? nullptr : std::malloc(bytes);
}

struct RunResult {
  int status;
  std::string output;
};

RunResult runWithFailure(std::vector<std::string> arguments, int failing) {
  allocationCount = 0;
  failingAllocation = failing;
  platform::setAllocationHook(failChosenAllocation);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  RunResult run;
  {
    ReportOutput out(appendTo, &run.output);
    run.status = runQuibra(static_cast<int>(pointers.size()), pointers.data(), out);
  }
  platform::setAllocationHook(nullptr);
  return run;
}

TEST(RunWithoutMemory, NoFinderEndsAtOnceWithMinusOne) {
  for (auto arguments : std::vector<std::vector<std::string>>{{"?"}, {"-C", "*.txt"}, {"x"}}) {
    RunResult run = runWithFailure(arguments, 1);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output, "");
  }
}

TEST(RunWithoutMemory, NoLineBufferSkipsThatFileOnly) {
  TempFolder folder;
  folder.write("a.txt", "Abc\n");
  folder.write("b.txt", "Bcd\n");
  // Allocation 1 is the finder, 2 the buffer for a.txt, 3 the one for b.txt: one job
  // checks them, in order.
  RunResult run = runWithFailure({"--jobs=1", "-C", folder / "*.txt"}, 2);
  EXPECT_EQ(run.status, 0);
  std::string expected =
      "\r\na.txt\r\n\a\r\nNot enough memory\r\n"
      "\r\nb.txt\r\n\r\n    1    Bcd" +
      std::string(57, ' ') +
      "\r\n           + uppecase\r\n\r\n***            1 line(s) total\r\n\r\n";
  EXPECT_EQ(run.output, expected);
}

// The duplicates' table that cannot grow ends that file's report, after what it printed.
TEST(RunWithoutMemory, NoRoomForSeenLinesEndsThatFileOnly) {
  TempFolder folder;
  std::string lines = "dup\ndup\n";
  for (int line = 0; line < 1000; ++line) lines += "w" + std::to_string(line) + "\n";
  folder.write("a.txt", lines);
  folder.write("b.txt", "x\nx\n");
  // 1 the finder, 2 a.txt's buffer, 3 its tables, 4 dup's table, 5 and 6 its arena; then
  // a table for each text after it that is the first in its own, the fourth of which
  // finds no memory.
  RunResult run = runWithFailure({"--jobs=1", "-D", "--fail", folder / "*.txt"}, 10);
  EXPECT_EQ(run.status, 2);
  std::string expected = "\r\na.txt\r\n\r\n    2    dup" + std::string(57, ' ') +
                         "\r\n           + duplicate\a\r\nNot enough memory\r\n"
                         "\r\nb.txt\r\n\r\n    2    x" +
                         std::string(59, ' ') +
                         "\r\n           + duplicate\r\n\r\n***            2 line(s) total\r\n\r\n";
  EXPECT_EQ(run.output, expected);
}

// A sink that refuses every write, counting the offers.
int refusedWrites = 0;
bool refuse(void*, const char*, std::size_t) {
  ++refusedWrites;
  return false;
}

void* countAllocation(std::size_t bytes) {
  ++allocationCount;
  return std::malloc(bytes);
}

TEST(RunWithFailedOutput, StopsBeforeTheNextFileAndEndsWithMinusOne) {
  TempFolder folder;
  // Enough entries to fill the output buffer while a.txt is read.
  std::string lines;
  for (int line = 0; line < 5000; ++line) lines += "Entry\n";
  folder.write("a.txt", lines);
  folder.write("b.txt", "Bcd\n");
  folder.write("c.txt", "Cde\n");
  std::string path = folder / "*.txt";
  // One job: the files are opened one after the other.
  const char* arguments[] = {"--jobs=1", "-C", path.c_str()};
  refusedWrites = 0;
  allocationCount = 0;
  platform::setAllocationHook(countAllocation);
  int status;
  {
    ReportOutput out(refuse, nullptr);
    status = runQuibra(3, arguments, out);
  }
  platform::setAllocationHook(nullptr);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(refusedWrites, 1) << "nothing is offered after a refusal";
  // The finder and a.txt's read block; b.txt's would be the third.
  EXPECT_EQ(allocationCount, 2) << "no file is opened after the output failed";
}

// With several jobs, the files that the others checked meanwhile offer nothing more.
TEST(RunWithFailedOutput, ManyJobsOfferNothingAfterTheRefusal) {
  TempFolder folder;
  for (int file = 0; file < 200; ++file) {
    std::string lines;
    for (int line = 0; line < 50 + file * 20; ++line) lines += "Entry\n";
    folder.write("f" + std::to_string(file) + ".txt", lines);
  }
  std::string path = folder / "*.txt";
  const char* arguments[] = {"--jobs=8", "-C", path.c_str()};
  refusedWrites = 0;
  int status;
  {
    ReportOutput out(refuse, nullptr);
    status = runQuibra(3, arguments, out);
  }
  EXPECT_EQ(status, -1);
  EXPECT_EQ(refusedWrites, 1);
}

TEST(RunWithFailedOutput, TheLastFlushCountsToo) {
  struct Case {
    std::vector<const char*> arguments;
    int status;
  };
  // A pattern that matches nothing prints nothing, so nothing fails.
  const std::vector<Case> cases = {
      {{}, -1}, {{"?"}, -1}, {{"-CCCCCCCCCCCC", "y"}, -1}, {{"-C", "none*"}, 0}};
  for (const Case& c : cases) {
    refusedWrites = 0;
    ReportOutput out(refuse, nullptr);
    int status = runQuibra(static_cast<int>(c.arguments.size()), c.arguments.data(), out);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(refusedWrites, status == 0 ? 0 : 1);
  }
}

}  // namespace
