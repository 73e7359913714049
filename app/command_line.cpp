// Owns the reading of the arguments and the run over the patterns and their files.
#include "command_line.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "check/hunspell/affix_file.h"
#include "check/report/format_table.h"
#include "check/report/report_format.h"
#include "check/report/report_tally.h"
#include "check/walk/file_slices.h"
#include "config_file.h"
#include "finder/file_finder.h"
#include "finder/folder_walk.h"
#include "long_options.h"
#include "platform/system.h"
#include "run_jobs.h"

namespace {

constexpr std::size_t shortestOptionWord = 2;
constexpr std::size_t longestOptionWord = 11;

// What the arguments ask for, read whole before anything is searched.
struct CommandLine {
  enum Action { run, usage, help, version, wrongParameter };
  Action action = run;
  RunSettings settings;
  int wrongPosition = -1;
  const char* wrongReason = "";  // why that argument is wrong, for standard error
  int firstPattern = 0;
  bool patternsOnly = false;  // "--" came before the patterns
  // A code page that a later option word set back to Windows-1251: that word, and the
  // character that had chosen the page.
  int resetPosition = -1;
  char resetChoice = 0;
  char resetBy = 0;  // the character that reset it, when that word had chosen it itself
  LongRequests requests;
  // The last option word that chose a code page of its own all the same as --encoding.
  int overruledPosition = -1;
};

bool isStandardInputPattern(const char* argument) {
  return std::strcmp(argument, "-") == 0;
}

// A word that is an option word by its look, before its characters are read.
bool looksLikeOption(const char* argument) {
  return argument[0] == '-' && !isStandardInputPattern(argument);
}

// "--" and three characters or more: a long option's name, or a wrong parameter.
bool looksLikeLongOption(const char* argument) {
  return std::strncmp(argument, "--", 2) == 0 && std::strlen(argument) >= 5;
}

// The word is the name of a long option that takes a value, given without one.
bool namesOptionWithoutValue(const char* word) {
  for (int row = 0; row < longOptionCount; ++row) {
    if (longOptions[row].takesValue && std::strcmp(word, longOptions[row].name) == 0) return true;
  }
  return false;
}

// Applies a long option; false, with the reason, for a word that names none or a value
// that is none of its choices.
bool applyLongOption(const char* word, CommandLine& line, const char*& fault) {
  const char* value = "";
  const LongOption* option = findLongOption(word, value);
  if (option == nullptr) {
    fault = namesOptionWithoutValue(word) ? "the option's value follows an '=', as --help shows"
                                          : "no such long option; --help lists them";
    return false;
  }
  if (!option->apply(value, line.settings, line.requests)) {
    fault = line.requests.fault[0] != '\0' ? line.requests.fault : option->fault;
    return false;
  }
  if (line.requests.action == LongRequests::help) line.action = CommandLine::help;
  if (line.requests.action == LongRequests::version) line.action = CommandLine::version;
  return true;
}

// The character among "@#8" that last chose the word's code page.
char codePageChoice(const char* word) {
  char choice = 0;
  for (const char* at = word; *at != '\0'; ++at) {
    if (*at == '@' || *at == '#' || *at == '8') choice = *at;
  }
  return choice;
}

// The character of `word` that set the code page back to Windows-1251 after the word
// itself chose another, or 0 when the word chose none.
char resettingCharacter(const char* word) {
  const char* chosen = nullptr;
  for (const char* at = word; *at != '\0'; ++at) {
    if (*at == '@' || *at == '#' || *at == '8') chosen = at;
  }
  if (chosen == nullptr) return 0;
  ReportRules rules{};
  for (const char* at = chosen + 1; *at != '\0'; ++at) {
    if (!applyRuleCharacter(static_cast<unsigned char>(*at), rules)) return *at;
  }
  return 0;
}

// Applies the option words, left to right, up to the first pattern.
void readOptionWords(int count, const char* const* arguments, CommandLine& line) {
  int chooser = -1;
  char choice = 0;
  int position = 0;
  for (; position < count - 1 && looksLikeOption(arguments[position]); ++position) {
    const char* word = arguments[position];
    // "--" ends the option words: every argument after it is a pattern.
    if (std::strcmp(word, "--") == 0) {
      line.patternsOnly = true;
      ++position;
      break;
    }
    if (looksLikeLongOption(word)) {
      if (!applyLongOption(word, line, line.wrongReason)) {
        line.action = CommandLine::wrongParameter;
      }
      if (line.action != CommandLine::run) break;
      continue;
    }
    if (!applyOptionWord(word, line.settings.check)) {
      line.action = CommandLine::wrongParameter;
      line.wrongReason = "an option word holds at most 10 characters";
      break;
    }
    if (codePageChoice(word) != 0) line.overruledPosition = position;
    // A word that chose a page and set it back itself is worth a hint on its own.
    char resetBy = resettingCharacter(word);
    if (line.settings.check.encoding != InputEncoding::Classic1251) {
      chooser = position;
      choice = codePageChoice(word);
      line.resetPosition = -1;
    } else if ((chooser >= 0 || resetBy != 0) && line.resetPosition < 0) {
      line.resetPosition = position;
      line.resetChoice = resetBy != 0 ? codePageChoice(word) : choice;
      line.resetBy = resetBy;
    }
  }
  if (line.action == CommandLine::wrongParameter) line.wrongPosition = position;
  line.firstPattern = position;
  if (line.requests.encodingGiven) {
    // The option words' code page gives way, resets and all.
    line.settings.check.encoding = line.requests.givenEncoding;
    // With auto a .aff's SET still chooses, as a file's own lines do.
    line.settings.check.encodingNamed = !line.requests.encodingAuto;
    line.settings.check.encodingAuto = line.requests.encodingAuto;
    line.resetPosition = -1;
  } else {
    line.overruledPosition = -1;
  }
}

// Why standard input cannot be the pattern of the mends, or null: --fix filters it when
// it is the only pattern, and --diff reads each file twice.
const char* mendsStandardInputWrongly(MendMode mode, const char* pattern, bool severalPatterns) {
  if (mode == MendMode::none || !isStandardInputPattern(pattern)) return nullptr;
  if (mode == MendMode::diff) return "--diff reads files, not standard input";
  return severalPatterns ? "with --fix, standard input is the only pattern" : nullptr;
}

// Reads the arguments: option words first, then patterns, the last argument always one.
CommandLine readCommandLine(int count, const char* const* arguments) {
  CommandLine line;
  if (count == 1) {
    const char* only = arguments[0];
    if (isHelpWord(only)) line.action = CommandLine::usage;
    // Alone, a word is a pattern, but for the long options that ask for a text.
    const char* value = "";
    const LongOption* option = findLongOption(only, value);
    RunSettings unused;
    if (option != nullptr && !option->takesValue) option->apply(value, unused, line.requests);
    if (line.requests.action == LongRequests::help) line.action = CommandLine::help;
    if (line.requests.action == LongRequests::version) line.action = CommandLine::version;
  } else {
    readOptionWords(count, arguments, line);
  }
  if (line.action != CommandLine::run) return line;
  // Option words come first: a later word that looks like one is a mistake. A single
  // pattern may look like one, as the last argument is always a pattern.
  bool severalPatterns = count - line.firstPattern >= 2;
  for (int position = line.firstPattern; position < count; ++position) {
    const char* pattern = arguments[position];
    bool misplaced =
        !line.patternsOnly && (position < count - 1 || severalPatterns) && looksLikeOption(pattern);
    bool fits =
        isStandardInputPattern(pattern) || std::strlen(pattern) < FileFinder::patternCapacity;
    const char* mendFault = mendsStandardInputWrongly(line.settings.mend, pattern, severalPatterns);
    if (misplaced || !fits || mendFault != nullptr) {
      line.action = CommandLine::wrongParameter;
      line.wrongPosition = position;
      line.wrongReason = misplaced ? "option words come before the patterns"
                         : !fits   ? "a pattern holds at most 259 characters"
                                   : mendFault;
      break;
    }
  }
  return line;
}

bool toStandardError(void*, const char* bytes, std::size_t count) {
  platform::writeStandardError(bytes, count);
  return true;
}

// Sends the rest of the report out; a report that did not all arrive makes the run fail.
int finishReport(ReportOutput& out, int status) {
  out.flush();
  return out.failed() ? -1 : status;
}

// A failure of the pattern's search, which is about no file and troubles the run: on
// standard error, as an error or a hint that --quiet silences, and in the formats that CI
// reads; a step of the run, in its place among the files.
struct SearchFailure {
  const char* pattern;
  RunSteps& steps;
  bool dictionaries;  // --dic: a folder's files to check are its .dic files

  void tell(bool isError, std::initializer_list<const char*> parts) const {
    char message[4096];
    message[Diagnostics::join(parts, message, sizeof message - 1)] = '\0';
    steps.add([isError, text = std::string(message), from = std::string(pattern)](
                  ReportPrinter& printer, const Diagnostics& notes) {
      if (isError) {
        notes.error({text.c_str()});
      } else {
        notes.hint({text.c_str()});
      }
      printer.searchFailure(from.c_str(), text.c_str());
      return FileResult{false, true};
    });
  }
  // The run is troubled, with nothing to say.
  void troubleQuietly() const {
    steps.add([](ReportPrinter&, const Diagnostics&) { return FileResult{false, true}; });
  }
};

// Names the folder that the pattern's search could not read.
void reportUnreadableFolder(const SearchFailure& failed) {
  const char* pattern = failed.pattern;
  std::size_t folderLength = platform::folderPartLength(pattern);
  char folder[FileFinder::patternCapacity] = "./";
  if (folderLength > 0) {
    std::memcpy(folder, pattern, folderLength);
    folder[folderLength] = '\0';
  }
  failed.tell(true, {"cannot read folder '", folder, "': ", platform::searchErrorText()});
}

// After a search that found no file: why, as a hint.
void hintAtNoFile(const char* folder, bool matchedAny, const SearchFailure& failed) {
  const char* pattern = failed.pattern;
  if (folder[0] != '\0') {
    failed.tell(false, {folder, " is a folder; '", folder,
                        failed.dictionaries ? "/*.dic' checks the dictionaries in it"
                                            : "/*' checks the files in it"});
  } else if (matchedAny) {
    failed.troubleQuietly();
  } else if (pattern[0] == '-') {
    failed.tell(false, {"no file matches '", pattern,
                        "'; option words come before the last argument, and --help lists them"});
  } else {
    failed.tell(false, {"no file matches '", pattern, "'"});
  }
}

// True when the pattern's last part is the entry's name itself, not a wildcard that
// happens to match it.
bool namesEntry(const char* pattern, const char* name) {
  return std::strcmp(pattern + platform::folderPartLength(pattern), name) == 0;
}

// Whether a short read of a plain file in a pattern's folder is its end, asked once for
// the patterns in a row that share a folder: a shell that expands a wildcard passes
// thousands of names in one folder, and the walk that hands them out asks for each.
class ShortReadsOfFolders {
 public:
  const ShortReadFolder& of(const char* pattern) {
    std::size_t folderLength = platform::folderPartLength(pattern);
    if (known_ && folder_.compare(0, std::string::npos, pattern, folderLength) == 0) return found_;
    folder_.assign(pattern, folderLength);
    found_ = ShortReadFolder{};
    found_.trusted = platform::endsAtShortRead(folder_.c_str(), found_.device);
    known_ = true;
    return found_;
  }

 private:
  std::string folder_;
  bool known_ = false;
  ShortReadFolder found_;
};

bool endsWith(const char* text, const char* end) {
  std::size_t length = std::strlen(text), endLength = std::strlen(end);
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

// Checks one matching file as the run reads files: a word list, a .dic, an .aff, or
// with --dic --aff a .dic and then the .aff beside it; with --dic an .aff match is
// passed over, as its .dic's check reads it.
FileResult checkOne(const char* name, const char* path, const RulePlan& plan,
                    ReportPrinter& printer, const Diagnostics& notes, const ShortReadFolder& folder,
                    MendRun& mends) {
  // With --dic an .aff is no dictionary: its .dic's check reads it.
  if (plan.readsDictionary() && endsWith(path, ".aff")) return FileResult{false, false};
  if (!plan.readsDictionary() && plan.checksAffixFiles())
    return checkAffixFile(name, path, plan, printer, notes);
  FileResult result = mends.mode != MendMode::none
                          ? mendFile(name, path, plan, printer, notes, folder, mends)
                          : checkFile(name, path, plan, printer, notes, folder);
  if (!plan.checksAffixFiles()) return result;
  char affix[FileFinder::pathCapacity + 8];
  // A .dic whose .aff cannot be opened has failed for it already.
  int probe = affixPathOf(path, affix, sizeof affix) ? platform::openForReading(affix) : -1;
  if (probe < 0 || printer.out().failed()) return result;
  platform::closeFile(probe);
  FileResult own =
      checkAffixFile(affix + platform::folderPartLength(affix), affix, plan, printer, notes);
  return FileResult{result.reported || own.reported, result.troubled || own.troubled};
}

bool isExcluded(const char* path, const std::vector<const char*>& excludes) {
  for (const char* glob : excludes) {
    if (matchesPathGlob(glob, path)) return true;
  }
  return false;
}

// The step that checks one matching file, or the steps of its slices.
void addFileStep(const char* path, const RulePlan& plan, const ShortReadFolder& folder,
                 MendRun& mends, RunSteps& steps) {
  std::int64_t size = 0;
  int slices = mends.mode == MendMode::none ? steps.slicesOf(path, plan, size) : 1;
  if (slices > 1) {
    auto file = std::make_shared<FileSlices>(path, size, slices, plan);
    for (int index = 0; index < slices; ++index) {
      steps.add(
          [file, index, &plan](ReportPrinter& printer, const Diagnostics& notes) {
            return file->check(index, plan, printer, notes);
          },
          StepKind::alone);
    }
    return;
  }
  steps.add([&plan, &mends, folder, own = std::string(path)](ReportPrinter& printer,
                                                             const Diagnostics& notes) {
    const char* name = own.c_str() + platform::folderPartLength(own.c_str());
    return checkOne(name, own.c_str(), plan, printer, notes, folder, mends);
  });
}

// Checks the files of a pattern whose folder part walks folders, in the order of their
// paths, so that every platform gives the same report.
void checkWalked(const char* pattern, const RulePlan& plan, const RunSettings& settings,
                 RunSteps& steps, MendRun& mends) {
  WalkedFiles walked = walkFolders(pattern, settings.excludes);
  for (const std::string& path : walked.files) {
    if (steps.stopped()) return;
    addFileStep(path.c_str(), plan, ShortReadFolder{}, mends, steps);
  }
  if (!walked.files.empty() || steps.stopped()) return;
  SearchFailure failed{pattern, steps, plan.readsDictionary()};
  if (walked.unreadableFolder) {
    failed.tell(true, {"cannot read folder '", walked.unreadable.c_str(),
                       "': ", platform::searchErrorText()});
    return;
  }
  hintAtNoFile(walked.firstFolder.c_str(), false, failed);
}

// Checks every matching entry that is not a directory, then ends the search; false when
// the search ran out of memory, which ends the run.
bool checkMatches(FileFinder& finder, const char* pattern, const RulePlan& plan,
                  const std::vector<const char*>& excludes, RunSteps& steps, MendRun& mends,
                  ShortReadsOfFolders& shortReads) {
  char path[FileFinder::pathCapacity];
  char firstFolder[FileFinder::pathCapacity] = "";
  bool matchedAny = false, checkedAny = false;
  // Once the report cannot be written, no further file is opened.
  while (!steps.stopped() && finder.next()) {
    // "." and ".." are no match of a wildcard, only of their own names.
    if (isDotEntry(finder.entryName()) && !namesEntry(pattern, finder.entryName())) continue;
    if (!finder.entryPath(path, sizeof path) || isExcluded(path, excludes)) continue;
    matchedAny = true;
    if (finder.entryIsDirectory()) {
      if (firstFolder[0] == '\0') std::memcpy(firstFolder, path, std::strlen(path) + 1);
      continue;
    }
    checkedAny = true;
    ShortReadFolder folder;
    if (finder.entryIsPlainFile()) folder = shortReads.of(pattern);
    addFileStep(path, plan, folder, mends, steps);
  }
  finder.close();
  if (finder.outcome() == FileFinder::Outcome::outOfMemory) return false;
  SearchFailure failed{pattern, steps, plan.readsDictionary()};
  if (finder.outcome() == FileFinder::Outcome::folderUnreadable) {
    reportUnreadableFolder(failed);
  } else if (!checkedAny && !steps.stopped()) {
    hintAtNoFile(firstFolder, matchedAny, failed);
  }
  return true;
}

// The hint for a code page that a later option word set back to Windows-1251.
void hintAtReset(const CommandLine& line, const Diagnostics& notes) {
  if (line.resetPosition < 0) return;
  char position[24];
  *formatNumber(position, line.resetPosition, 0) = '\0';
  char choice[2] = {line.resetChoice, '\0'};
  if (line.resetBy != 0) {
    char by[2] = {line.resetBy, '\0'};
    notes.hint({"option word #", position, " reads Windows-1251 again after its ", choice, ": '",
                by, "' is no rule"});
    return;
  }
  notes.hint({"option word #", position, " reads Windows-1251 again; put ", choice,
              " into the last option word"});
}

// The hint for a code page of the option words that --encoding overrules.
void hintAtOverruled(const CommandLine& line, const Diagnostics& notes) {
  if (line.overruledPosition < 0) return;
  char position[24];
  *formatNumber(position, line.overruledPosition, 0) = '\0';
  notes.hint(
      {"--encoding=",
       line.requests.encodingAuto ? autoEncodingName : encodingName(line.requests.givenEncoding),
       " wins over the code page of option word #", position});
}

// The exit status of a run that ended as it should. With --fix a finding counts only
// where no mend made it, with --diff only a mend to make.
int runStatus(const RunSettings& settings, const RunSteps& tally, const MendRun& mends) {
  if (!settings.fail) return 0;
  if (tally.troubled) return 2;
  switch (settings.mend) {
    case MendMode::fix:
      return mends.unmended ? 1 : 0;
    case MendMode::diff:
      return mends.pending ? 1 : 0;
    case MendMode::none:
      break;
  }
  return tally.reported ? 1 : 0;
}

// Checks each pattern's files, or standard input, in the order given; returns false when
// a search ran out of memory, which ends the run.
bool checkPatterns(int count, const char* const* arguments, const CommandLine& line,
                   FileFinder& finder, const RulePlan& plan, RunSteps& steps, MendRun& mends) {
  ShortReadsOfFolders shortReads;
  for (int position = line.firstPattern; position < count && !steps.stopped(); ++position) {
    const char* pattern = arguments[position];
    if (isStandardInputPattern(pattern) && mends.mode == MendMode::fix) {
      steps.add(
          [&plan](ReportPrinter& printer, const Diagnostics& notes) {
            return mendStandardInput(plan, printer.out(), notes);
          },
          StepKind::afterAll);
      continue;
    }
    if (isStandardInputPattern(pattern)) {
      steps.add(
          [&plan](ReportPrinter& printer, const Diagnostics& notes) {
            return plan.checksAffixFiles() && !plan.readsDictionary()
                       ? checkAffixFile(standardInputName, nullptr, plan, printer, notes)
                       : checkStandardInput(plan, printer, notes);
          },
          StepKind::afterAll);
      continue;
    }
    if (walksFolders(pattern)) {
      checkWalked(pattern, plan, line.settings, steps, mends);
      continue;
    }
    finder.setPattern(pattern);
    if (!checkMatches(finder, pattern, plan, line.settings.excludes, steps, mends, shortReads))
      return false;
  }
  return true;
}

int runPatterns(FileFinder& finder, int count, const char* const* arguments,
                const CommandLine& line, ReportOutput& out) {
  RulePlan plan(line.settings.check);
  Diagnostics notes(line.settings.quiet);
  notes.keepsOrderWith(out);
  hintAtReset(line, notes);
  hintAtOverruled(line, notes);
  // The format's printer, chosen once for the run. With --diff the diff takes standard
  // output, and the findings without a mend go to standard error as lines.
  ReportOutput errors(toStandardError, nullptr);
  MendRun mends;
  mends.mode = line.settings.mend;
  mends.diffOut = &out;
  bool diffs = mends.mode == MendMode::diff;
  PrinterStorage storage;
  ReportPrinter* printer = makePrinter(diffs ? ReportFormat::lines : line.settings.check.format,
                                       storage, diffs ? errors : out, notes);
  // --summary and --max-count stand in front of the format's printer.
  TallyingPrinter tallied(*printer, notes, line.settings.summary, line.settings.maxCount);
  bool tallies = line.settings.summary || line.settings.maxCount >= 0;
  ReportPrinter& used = tallies ? static_cast<ReportPrinter&>(tallied) : *printer;
  // Several jobs check files at a time, but for --fix and --diff: their mends write
  // files and a diff that the run shares.
  const RunSettings& settings = line.settings;
  int jobs = mends.mode == MendMode::none ? jobsToRun(settings.jobs) : 1;
  StepsInPlace inPlace(used, notes);
  JobPrinting printing{settings.check.format, settings.quiet, settings.summary, settings.maxCount};
  StepsInJobs inJobs(jobs, printing, out, tallies ? &tallied : nullptr);
  RunSteps& steps = jobs == 1 ? static_cast<RunSteps&>(inPlace) : inJobs;
  // A search that failed for want of memory ends the run as a missing finder does.
  bool searched = checkPatterns(count, arguments, line, finder, plan, steps, mends);
  inJobs.finish();
  if (searched) used.runEnds();
  printer->~ReportPrinter();
  return searched ? runStatus(settings, steps, mends) : -1;
}

// The usage screen, and on standard error the way to the full help.
void printUsageWithHint(ReportOutput& out) {
  printUsage(out);
  Diagnostics notes;
  notes.keepsOrderWith(out);
  notes.hint({"--help lists every rule and option"});
}

// Why the wrong parameter is wrong, on standard error; standard output shows which.
void hintAtWrongParameter(const CommandLine& line, ReportOutput& out) {
  char position[24];
  *formatNumber(position, line.wrongPosition, 0) = '\0';
  Diagnostics notes;
  notes.keepsOrderWith(out);
  notes.error({"argument #", position, ": ", line.wrongReason});
}

// The position of a --config among the option words, or -1.
int configPosition(int count, const char* const* arguments) {
  for (int position = 0; position < count && looksLikeOption(arguments[position]); ++position) {
    const char* word = arguments[position];
    if (std::strcmp(word, "--") == 0) break;
    if (std::strcmp(word, "--config") == 0 || std::strncmp(word, "--config=", 9) == 0)
      return position;
  }
  return -1;
}

int runWithFinder(FileFinder& finder, int count, const char* const* arguments, ReportOutput& out);

// Reports a wrong parameter at `position`, with its reason on standard error.
int refuseParameter(int position, const char* const* arguments, const char* reason,
                    ReportOutput& out) {
  CommandLine line;
  line.wrongPosition = position;
  line.wrongReason = reason;
  printWrongParameter(out, position, arguments[position]);
  hintAtWrongParameter(line, out);
  return -2;
}

// The exit status of several runs: the least of the negative ones, else the greatest.
int joinStatus(int joined, int status) {
  if (joined < 0 || status < 0) return joined < status ? joined : status;
  return joined > status ? joined : status;
}

// --config: the runs of its file, each with the command line's option words after the
// file's settings; the command line holds no patterns of its own.
int runConfig(FileFinder& finder, int count, const char* const* arguments, int position,
              ReportOutput& out) {
  const char* word = arguments[position];
  const char* path = word[8] == '=' ? word + 9 : defaultConfigName;
  std::vector<std::string> given, replaced;
  for (int index = 0; index < count; ++index) {
    if (index == position) continue;
    const char* argument = arguments[index];
    if (!looksLikeOption(argument) || std::strcmp(argument, "--") == 0)
      return refuseParameter(index, arguments, "with --config, the patterns are the file's", out);
    given.push_back(argument);
    // An option word's letters replace the file's rules, a long option its key.
    std::string name = argument[1] == '-'
                           ? std::string(argument).substr(0, std::strcspn(argument, "="))
                           : std::string("--rules");
    replaced.push_back(name);
  }
  std::vector<ConfigRun> runs;
  ConfigFault fault;
  if (!readConfig(path, replaced, given, runs, fault)) {
    printWrongParameter(out, position, word);
    Diagnostics notes;
    notes.keepsOrderWith(out);
    notes.error({fault.message.c_str()});
    return -2;
  }
  int status = 0;
  for (const ConfigRun& run : runs) {
    std::vector<const char*> words;
    for (const std::string& argument : run.arguments) words.push_back(argument.c_str());
    status = joinStatus(status,
                        runWithFinder(finder, static_cast<int>(words.size()), words.data(), out));
    if (status == -1) break;
  }
  return status;
}

int runWithFinder(FileFinder& finder, int count, const char* const* arguments, ReportOutput& out) {
  CommandLine line = readCommandLine(count, arguments);
  switch (line.action) {
    case CommandLine::usage:
      printUsageWithHint(out);
      return 0;
    case CommandLine::help:
      printHelp(out);
      return 0;
    case CommandLine::version:
      printVersion(out);
      return 0;
    case CommandLine::wrongParameter:
      return refuseParameter(line.wrongPosition, arguments, line.wrongReason, out);
    case CommandLine::run:
      break;
  }
  return runPatterns(finder, count, arguments, line, out);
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

// QUIBRA_SCAN_PATH forces one scan path, for the tests; false when it names none that
// this processor runs.
bool chooseScanPathFromEnvironment() {
  const char* name = std::getenv("QUIBRA_SCAN_PATH");
  if (name == nullptr || chooseScanPath(name)) return true;
  Diagnostics(false).error(
      {"QUIBRA_SCAN_PATH=", name, " is no scan path this processor runs (", scanPathNames(), ")"});
  return false;
}

int runQuibra(int argumentCount, const char* const* arguments, ReportOutput& out) {
  if (!chooseScanPathFromEnvironment()) return -1;
  if (argumentCount <= 0) {
    printUsageWithHint(out);
    return finishReport(out, 0);
  }
  void* memory = platform::allocateMemory(sizeof(FileFinder));
  if (memory == nullptr) return -1;
  FileFinder* finder = new (memory) FileFinder;
  int config = configPosition(argumentCount, arguments);
  int status = config >= 0 ? runConfig(*finder, argumentCount, arguments, config, out)
                           : runWithFinder(*finder, argumentCount, arguments, out);
  finder->~FileFinder();
  platform::releaseMemory(memory);
  return finishReport(out, status);
}
