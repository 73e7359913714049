// --config: a TOML file that gives what the command line gives. Its top-level keys are
// the long options' names and hold for every run; each [[check]] section is one run, with
// its own `files` and settings.
#pragma once

#include <string>
#include <vector>

// The file read when --config names none.
inline constexpr char defaultConfigName[] = "quibra.toml";

// One run of the file: its arguments, as a command line would give them, the patterns
// after a "--".
struct ConfigRun {
  std::vector<std::string> arguments;
};

// Where the file is wrong and why: "PATH:LINE: REASON", without the line where the
// fault belongs to none.
struct ConfigFault {
  std::string message;
};

// Reads the file's runs. The settings of `replaced`, the long options' names ("--rules")
// that the command line gives, are left out of the file's, as the command line replaces
// them; `given` are the command line's own option words, which each run ends with.
// False with the fault.
bool readConfig(const char* path, const std::vector<std::string>& replaced,
                const std::vector<std::string>& given, std::vector<ConfigRun>& runs,
                ConfigFault& fault);
