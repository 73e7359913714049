// Owns the reading of --config's file: its keys, their values and the runs they make.
#include "config_file.h"

#include <cerrno>
#include <cstring>

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
// Numbers read by <charconv>, and no writer of TOML: toml++ then needs no stream, whose
// locale would link in nearly a third of the program.
#define TOML_ENABLE_FORMATTERS 0
#define TOML_FLOAT_CHARCONV 1
#define TOML_INT_CHARCONV 1
#include <toml++/toml.h>

#include "long_options.h"
#include "platform/system.h"

namespace {

// More than any configuration holds: a device or an endless stream, read no further.
constexpr std::size_t largestConfig = 1 << 20;

struct Reader {
  const char* path;
  const std::vector<std::string>& replaced;
  ConfigFault& fault;

  bool fail(std::int64_t line, const std::string& reason) const {
    fault.message =
        std::string(path) + (line > 0 ? ":" + std::to_string(line) : "") + ": " + reason;
    return false;
  }
  bool fail(const toml::node& node, const std::string& reason) const {
    return fail(static_cast<std::int64_t>(node.source().begin.line), reason);
  }
};

// Reads the whole file; false with the fault.
bool readWhole(const Reader& reader, std::string& text) {
  int file = platform::openForReading(reader.path);
  if (file < 0) return reader.fail(0, std::string("cannot read it: ") + platform::errorText(errno));
  char block[16 * 1024];
  long got;
  while ((got = platform::readBytes(file, block, sizeof block)) > 0 && text.size() <= largestConfig)
    text.append(block, static_cast<std::size_t>(got));
  int error = errno;
  platform::closeFile(file);
  if (got < 0) return reader.fail(0, std::string("cannot read it: ") + platform::errorText(error));
  if (text.size() > largestConfig) return reader.fail(0, "it holds more than 1 MiB");
  return true;
}

const LongOption* optionOfKey(const std::string& key) {
  for (int row = 0; row < longOptionCount; ++row) {
    const LongOption& option = longOptions[row];
    if (key == option.name + 2) return &option;
  }
  return nullptr;
}

// A value as a command line writes it; false for a kind that no option takes.
bool textOf(const toml::node& value, std::string& text) {
  if (const auto* string = value.as_string()) {
    text = string->get();
    return true;
  }
  if (const auto* integer = value.as_integer()) {
    text = std::to_string(integer->get());
    return true;
  }
  return false;
}

// Patterns and globs in the system's own text; false for one that it cannot hold.
bool inSystemText(const Reader& reader, const toml::node& node, std::string& text) {
  std::vector<char> converted(text.size() * 2 + 8);
  if (!platform::toSystemText(text.c_str(), converted.data(), converted.size()))
    return reader.fail(node, "'" + text + "' has a character that this system's code page lacks");
  text = converted.data();
  return true;
}

// Adds one value of an option that takes one, checked as the command line checks it.
bool addValue(const Reader& reader, const LongOption& option, const toml::node& node,
              std::vector<std::string>& arguments) {
  std::string text;
  if (!textOf(node, text)) return reader.fail(node, std::string(option.name + 2) + " takes a text");
  if (std::strcmp(option.name, "--exclude") == 0 && !inSystemText(reader, node, text)) return false;
  RunSettings settings;
  LongRequests requests;
  if (!option.apply(text.c_str(), settings, requests))
    return reader.fail(node, requests.fault[0] != '\0' ? requests.fault : option.fault);
  arguments.push_back(std::string(option.name) + "=" + text);
  return true;
}

// The arguments of one key's value; false with the fault.
bool addSetting(const Reader& reader, const std::string& key, const toml::node& node,
                std::vector<std::string>& arguments) {
  const LongOption* option = optionOfKey(key);
  if (option == nullptr || key == "help" || key == "version" || key == "config")
    return reader.fail(node, "no such key: " + key + "; the long options' names are the keys");
  for (const std::string& name : reader.replaced) {
    if (name == option->name) return true;
  }
  if (!option->takesValue) {
    const auto* flag = node.as_boolean();
    if (flag == nullptr) return reader.fail(node, key + " is true or false");
    if (flag->get()) arguments.push_back(option->name);
    return true;
  }
  if (const auto* list = node.as_array()) {
    for (const toml::node& item : *list) {
      if (!addValue(reader, *option, item, arguments)) return false;
    }
    return true;
  }
  return addValue(reader, *option, node, arguments);
}

// A [[check]] section's patterns, in the system's text.
bool addFiles(const Reader& reader, const toml::node& node, std::vector<std::string>& patterns) {
  const auto* list = node.as_array();
  if (list == nullptr || list->empty()) return reader.fail(node, "files is a list of patterns");
  for (const toml::node& item : *list) {
    const auto* pattern = item.as_string();
    if (pattern == nullptr || pattern->get().empty())
      return reader.fail(item, "files is a list of patterns");
    std::string text = pattern->get();
    if (!inSystemText(reader, item, text)) return false;
    patterns.push_back(text);
  }
  return true;
}

// One [[check]] section as a run: the file's settings, its own, the command line's,
// then its patterns.
bool readCheck(const Reader& reader, const toml::table& check,
               const std::vector<std::string>& shared, const std::vector<std::string>& given,
               ConfigRun& run) {
  run.arguments = shared;
  std::vector<std::string> patterns;
  for (const auto& [key, value] : check) {
    std::string name(key.str());
    bool read = name == "files" ? addFiles(reader, value, patterns)
                                : addSetting(reader, name, value, run.arguments);
    if (!read) return false;
  }
  if (patterns.empty()) return reader.fail(check, "a [[check]] names its files");
  run.arguments.insert(run.arguments.end(), given.begin(), given.end());
  run.arguments.push_back("--");
  run.arguments.insert(run.arguments.end(), patterns.begin(), patterns.end());
  return true;
}

}  // namespace

bool readConfig(const char* path, const std::vector<std::string>& replaced,
                const std::vector<std::string>& given, std::vector<ConfigRun>& runs,
                ConfigFault& fault) {
  Reader reader{path, replaced, fault};
  std::string text;
  if (!readWhole(reader, text)) return false;
  toml::parse_result parsed = toml::parse(text, std::string_view(path));
  if (!parsed) {
    return reader.fail(static_cast<std::int64_t>(parsed.error().source().begin.line),
                       std::string(parsed.error().description()));
  }
  const toml::table& top = parsed.table();
  std::vector<std::string> shared;
  const toml::array* checks = nullptr;
  for (const auto& [key, value] : top) {
    std::string name(key.str());
    if (name == "check") {
      checks = value.as_array();
      if (checks == nullptr) return reader.fail(value, "check is a list of [[check]] sections");
    } else if (!addSetting(reader, name, value, shared)) {
      return false;
    }
  }
  if (checks == nullptr || checks->empty()) return reader.fail(0, "it has no [[check]] section");
  for (const toml::node& check : *checks) {
    const toml::table* section = check.as_table();
    if (section == nullptr) return reader.fail(check, "check is a list of [[check]] sections");
    runs.emplace_back();
    if (!readCheck(reader, *section, shared, given, runs.back())) return false;
  }
  return true;
}
