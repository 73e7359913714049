#include "command_line.h"

#include <cstring>
#include <new>

#include "../check/report_format.h"
#include "../finder/file_finder.h"
#include "../platform/system.h"

namespace {

constexpr std::size_t shortestOptionWord = 2;
constexpr std::size_t longestOptionWord = 11;

// Sends the rest of the report out; a report that did not all arrive makes the run fail.
int finishReport(ReportOutput& out, int status) {
  out.flush();
  return out.failed() ? -1 : status;
}

// Checks every matching entry that is not a directory, then ends the search; false when
// the search ran out of memory, which ends the run.
bool checkMatches(FileFinder& finder, const char* pattern, const RulePlan& plan, ReportOutput& out,
                  const Diagnostics& notes) {
  char path[FileFinder::pathCapacity];
  // Once the report cannot be written, no further file is opened.
  while (!out.failed() && finder.next()) {
    if (finder.entryIsDirectory()) continue;
    if (!finder.entryPath(path, sizeof path)) continue;
    checkFile(finder.entryName(), path, plan, out, notes);
  }
  finder.close();
  if (finder.outcome() == FileFinder::Outcome::folderUnreadable) {
    std::size_t folderLength = platform::folderPartLength(pattern);
    char folder[FileFinder::patternCapacity] = "./";
    if (folderLength > 0) {
      std::memcpy(folder, pattern, folderLength);
      folder[folderLength] = '\0';
    }
    notes.error({"cannot read folder '", folder, "': ", platform::searchErrorText()});
  }
  return finder.outcome() != FileFinder::Outcome::outOfMemory;
}

int runWithFinder(FileFinder& finder, int argumentCount, const char* const* arguments,
                  ReportOutput& out) {
  if (argumentCount == 1 && isHelpWord(arguments[0])) {
    printUsage(out);
    return 0;
  }
  CheckSettings settings;
  for (int position = 0; position < argumentCount - 1; ++position) {
    if (!applyOptionWord(arguments[position], settings)) {
      printWrongParameter(out, position, arguments[position]);
      return -2;
    }
  }
  int patternPosition = argumentCount - 1;
  if (!finder.setPattern(arguments[patternPosition])) {
    printWrongParameter(out, patternPosition, arguments[patternPosition]);
    return -2;
  }
  RulePlan plan(settings);
  Diagnostics notes;
  // A search that failed for want of memory ends the run as a missing finder does.
  if (!checkMatches(finder, arguments[patternPosition], plan, out, notes)) return -1;
  return 0;
}

}  // namespace

bool isHelpWord(const char* argument) {
  return std::strcmp(argument, "?") == 0 || std::strcmp(argument, "/?") == 0 ||
         std::strcmp(argument, "-?") == 0;
}

bool applyOptionWord(const char* word, CheckSettings& settings) {
  std::size_t length = std::strlen(word);
  if (word[0] != '-' || length < shortestOptionWord || length > longestOptionWord) return false;
  for (std::size_t index = 0; index < length; ++index) {
    unsigned char character = static_cast<unsigned char>(word[index]);
    if (!applyRuleCharacter(character, settings.rules)) {
      applyEncodingCharacter(character, settings.encoding);
    }
  }
  return true;
}

int runQuibra(int argumentCount, const char* const* arguments, ReportOutput& out) {
  if (argumentCount <= 0) {
    printUsage(out);
    return finishReport(out, 0);
  }
  void* memory = platform::allocateMemory(sizeof(FileFinder));
  if (memory == nullptr) return -1;
  FileFinder* finder = new (memory) FileFinder;
  int status = runWithFinder(*finder, argumentCount, arguments, out);
  finder->~FileFinder();
  platform::releaseMemory(memory);
  return finishReport(out, status);
}
