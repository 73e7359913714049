// Owns the table of long options.
#include "long_options.h"

#include <cstring>

#include "check/report/format_table.h"
#include "run_jobs.h"

namespace {

// Turns a word such as --name or --name=value into a change of the run's settings. findLongOption
// matches the word against the rows of longOptions, and the row it returns carries the function to
// apply. That function writes to RunSettings or, for what stands beside the settings, to
// LongRequests, and returns false for a value it refuses. The row also holds the reason for a
// refusal and the --help text, so a new option needs a function and a row. Where two functions
// write one field, as askHelp and askVersion do, the last one applied stands.
bool askHelp(const char*, RunSettings&, LongRequests& requests) {
  requests.action = LongRequests::help;
  return true;
}
bool askVersion(const char*, RunSettings&, LongRequests& requests) {
  requests.action = LongRequests::version;
  return true;
}
bool setFail(const char*, RunSettings& settings, LongRequests&) {
  settings.fail = true;
  return true;
}
bool setQuiet(const char*, RunSettings& settings, LongRequests&) {
  settings.quiet = true;
  return true;
}
// A flag apart from the one setAffix sets, so --dic and --aff can both hold in one run.
bool setDictionary(const char*, RunSettings& settings, LongRequests&) {
  settings.check.dictionary = true;
  return true;
}
bool setAffix(const char*, RunSettings& settings, LongRequests&) {
  settings.check.affixFiles = true;
  return true;
}
// Each letter a rule, as in an option word, but with no code page of its own.
bool chooseRules(const char* value, RunSettings& settings, LongRequests& requests) {
  // An empty value runs no round and is accepted without a change. Letters before a refused one
  // have already been applied to the settings.
  for (const char* at = value; *at != '\0'; ++at) {
    // Where char is signed, a byte beyond ASCII would be negative without this cast.
    unsigned char letter = static_cast<unsigned char>(*at);
    if (!applyRuleCharacter(letter, settings.check.rules)) {
      const char lead[] = "no such rule: '";
      std::memcpy(requests.fault, lead, sizeof lead - 1);
      // Overwrites the place of lead's terminating null: lead is 15 characters, so the letter
      // lands at index 15, and the closing quote and a new null at 16 and 17, well within the 64
      // bytes of fault.
      requests.fault[sizeof lead - 1] = static_cast<char>(letter);
      std::memcpy(requests.fault + sizeof lead, "'", 2);
      return false;
    }
  }
  return true;
}
// Shares the field mend with setDiff, so of --fix and --diff the one applied last decides.
bool setFix(const char*, RunSettings& settings, LongRequests&) {
  settings.mend = MendMode::fix;
  return true;
}
bool setDiff(const char*, RunSettings& settings, LongRequests&) {
  settings.mend = MendMode::diff;
  return true;
}
// --config is read before the other arguments, by the run over its file.
bool takeConfig(const char*, RunSettings&, LongRequests&) {
  // Accepts any value and changes nothing; the row that points here lets findLongOption know the
  // word and gives --help its lines.
  return true;
}
bool setSummary(const char*, RunSettings& settings, LongRequests&) {
  settings.summary = true;
  return true;
}
// Reads a value of decimal digits only, at most `most`; false for any other.
bool readCount(const char* value, std::int64_t most, std::int64_t& count) {
  count = 0;
  // Without this test an empty value would pass as 0, since the loop below would not run.
  if (*value == '\0') return false;
  for (const char* at = value; *at != '\0'; ++at) {
    // Signs, blanks and points are refused here too, so the count is never negative; leading zeros
    // pass, and "007" reads as 7.
    if (*at < '0' || *at > '9') return false;
    count = count * 10 + (*at - '0');
    // Tested after each digit, so the count is at most `most` before the next multiplication and a
    // long row of digits cannot overflow. With `most` 64, "65" gives 6, then 65, and is refused.
    if (count > most) return false;
  }
  return true;
}
// A number of entries, 0 up to a bound no file reaches.
bool chooseMaxCount(const char* value, RunSettings& settings, LongRequests&) {
  std::int64_t count = 0;
  // Zero is let through, unlike in chooseJobs: StepsInJobs::slicesOf takes a maxCount of 0 or more
  // as a limit that was given.
  if (!readCount(value, 1000000000009LL, count)) return false;
  settings.maxCount = count;
  return true;
}
// A number of jobs, 1 up to maxJobs.
bool chooseJobs(const char* value, RunSettings& settings, LongRequests&) {
  std::int64_t count = 0;
  // Zero is refused because jobsToRun reads a number that is not positive as leave to choose by
  // the processors.
  if (!readCount(value, maxJobs, count) || count == 0) return false;
  settings.jobs = static_cast<int>(count);
  return true;
}
bool addExclude(const char* value, RunSettings& settings, LongRequests&) {
  if (*value == '\0') return false;
  // Appends rather than replaces, so repeated --exclude options add up in the order given.
  settings.excludes.push_back(value);
  return true;
}
bool chooseFormat(const char* value, RunSettings& settings, LongRequests&) {
  return formatNamed(value, settings.check.format);
}
bool chooseOrder(const char* value, RunSettings& settings, LongRequests&) {
  return orderNamed(value, settings.check.order);
}
bool chooseEncoding(const char* value, RunSettings&, LongRequests& requests) {
  // Set anew at each use, so a later --encoding with a name takes back an earlier auto.
  requests.encodingAuto = std::strcmp(value, autoEncodingName) == 0;
  // The chosen file's encodings are decoded; UTF-8 stands for them until then.
  if (requests.encodingAuto) requests.givenEncoding = InputEncoding::Utf8;
  // For auto the name is not looked up, which keeps the UTF-8 set above. A name that encodingNamed
  // refuses leaves encodingGiven false, even after an earlier --encoding that was accepted.
  requests.encodingGiven = requests.encodingAuto || encodingNamed(value, requests.givenEncoding);
  return requests.encodingGiven;
}

// Walks the format table itself, so a format added there is listed without a change here;
// `context` is handed on untouched for the visitor's own use.
void eachFormat(ChoiceVisitor visit, void* context) {
  for (int row = 0; row < formatCount; ++row) {
    visit(formatTable[row].name, formatTable[row].help, context);
  }
}
void eachOrder(ChoiceVisitor visit, void* context) {
  for (int row = 0; row < orderCount; ++row) {
    visit(orderTable[row].name, orderTable[row].help, context);
  }
}

// The closing nullptr marks the end of the lines, since the option's row holds a bare pointer and
// no count. The other help arrays end the same way, and a new line goes before it.
const char* const encodingHelp[] = {
    "reads every file in NAME, whatever the option words say,",
    "the letter rules and X as Unicode defines letters: utf-8,",
    "windows-1250 to -1254 and -1257, cp866, koi8-r, koi8-u,",
    "iso-8859-1 to -16 but -12, latin1 to latin10, hunspell's",
    "ISO8859-1, microsoft-cp1251, TIS620-2533 (case aside);",
    "or auto: each file in the one that its lines beyond ASCII",
    "read best in, utf-8 when they are UTF-8; a hint says which",
    nullptr,
};
const char* const dictionaryHelp[] = {
    "read every file as a hunspell .dic: the encoding and FLAG",
    "of the .aff beside it, line 1 the count of entries (wrong",
    "count), tab lines comments, the letter and marker rules",
    "and X on the word, D on the word, flags and fields",
    nullptr,
};
const char* const affixHelp[] = {
    "read every file as a hunspell .aff, its own faults found (no",
    "letter), and of the rules given those of the line's bytes;",
    "with --dic, each .dic's .aff after it, and no .aff match",
    nullptr,
};
const char* const rulesHelp[] = {
    "switches on the rules of LETTERS, as an option word does,",
    "with no code page and no bound on their number; they add up",
    nullptr,
};
const char* const fixHelp[] = {
    "write each file anew with the faults mended that have one",
    "right mend: T W V N I Z D B F and a .dic's count line; the",
    "report shows the file as it was; - alone is a filter",
    nullptr,
};
const char* const diffHelp[] = {
    "write nothing: print the mends as a unified diff in place of",
    "the report, and the findings without one on standard error",
    nullptr,
};
// The name quibra.toml is written out here, apart from defaultConfigName; a change of that
// constant does not reach this text.
const char* const configHelp[] = {
    "read the settings and the patterns from a TOML file: the",
    "long options' names are its keys, each [[check]] section a",
    "run with its files; alone, --config reads quibra.toml, and",
    "the command line's settings replace the file's",
    nullptr,
};
const char* const summaryHelp[] = {
    "end with the lines for which each rule held, per file and",
    "in total",
    nullptr,
};
const char* const maxCountHelp[] = {
    "show at most N entries a file (its count line's aside) and",
    "say how many more; totals and the exit status count all",
    nullptr,
};
const char* const excludeHelp[] = {
    "leave out the paths that GLOB matches, and the folders' files",
    "(the same wildcards, ** any folders); it may be given again",
    nullptr,
};
// The numbers are plain text here and in the fault of the --jobs row, so a change of maxJobs or
// defaultJobs has to be carried over by hand.
const char* const jobsHelp[] = {
    "check N files at a time (1 to 64); the report is the same",
    "as one job's. By default one job a processor, at most 8",
    nullptr,
};
const char* const failHelp[] = {
    "exit 1 when a line was reported or a Ctrl-Z ended a text",
    "early, 2 when a pattern matched no file or a file could",
    "not be read; with --fix 1 when a finding without a mend",
    "remains, with --diff when a mend is pending",
    nullptr,
};
const char* const quietHelp[] = {"no hints on standard error", nullptr};
const char* const helpHelp[] = {"this text", nullptr};
const char* const versionHelp[] = {"the version and the licence", nullptr};

}  // namespace

// The rows are filled by position, so they must follow the order of LongOption's fields. A row has
// either help lines or a walk over its choices, with nullptr for the other. The fault is empty
// where the function accepts whatever it gets. The header's extern declaration is what makes this
// const array visible to other files.
const LongOption longOptions[] = {
    {"--encoding", true, chooseEncoding, "no such encoding; --help lists them", "NAME",
     encodingHelp, nullptr, true},
    {"--rules", true, chooseRules, "no such rule", "LETTERS", rulesHelp, nullptr, false},
    {"--format", true, chooseFormat, "no such format; --help lists them", "NAME", nullptr,
     eachFormat, false},
    {"--order", true, chooseOrder, "no such order; --help lists them", "NAME", nullptr, eachOrder,
     false},
    {"--dic", false, setDictionary, "", "", dictionaryHelp, nullptr, false},
    {"--aff", false, setAffix, "", "", affixHelp, nullptr, false},
    {"--exclude", true, addExclude, "the glob is empty", "GLOB", excludeHelp, nullptr, false},
    {"--config", true, takeConfig, "", "FILE", configHelp, nullptr, false},
    {"--fix", false, setFix, "", "", fixHelp, nullptr, false},
    {"--diff", false, setDiff, "", "", diffHelp, nullptr, false},
    {"--summary", false, setSummary, "", "", summaryHelp, nullptr, false},
    {"--max-count", true, chooseMaxCount, "the most entries is a number", "N", maxCountHelp,
     nullptr, false},
    {"--jobs", true, chooseJobs, "the jobs are a number from 1 to 64", "N", jobsHelp, nullptr,
     false},
    {"--fail", false, setFail, "", "", failHelp, nullptr, false},
    {"--quiet", false, setQuiet, "", "", quietHelp, nullptr, false},
    {"--help", false, askHelp, "", "", helpHelp, nullptr, false},
    {"--version", false, askVersion, "", "", versionHelp, nullptr, false},
};
// Counted here, where the array's size is known; the header declares the array without one, so
// other files need this number to walk it.
const int longOptionCount = static_cast<int>(sizeof longOptions / sizeof longOptions[0]);

// `value` is written only when a row that takes a value matches; for a plain option or null it
// keeps what the caller had in it.
const LongOption* findLongOption(const char* word, const char*& value) {
  for (int row = 0; row < longOptionCount; ++row) {
    const LongOption& option = longOptions[row];
    std::size_t length = std::strlen(option.name);
    // Equality over the name's length also shows that the word is at least that long, so reading
    // word[length] below stays within it.
    if (std::strncmp(word, option.name, length) != 0) continue;
    // The name must end the word: "--fixed" begins like --fix, but has 'e' at index 5 and so
    // matches no row.
    if (!option.takesValue && word[length] == '\0') return &option;
    // An option that takes a value is not found without its "=", so "--rules" alone gives null,
    // while "--rules=" is found with an empty value that the row's function judges.
    if (option.takesValue && word[length] == '=') {
      // Points into the word and copies nothing, so the word must outlive the value. For
      // "--jobs=4" the length is 6 and the value starts at index 7, "4".
      value = word + length + 1;
      return &option;
    }
  }
  return nullptr;
}
