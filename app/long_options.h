// The long options: one row each, with its name, the kind of its value, its choices, its
// help and what it sets. The parser, the reasons of a wrong parameter and --help derive
// from the rows.
#pragma once

#include "command_line.h"

// The value of --encoding that lets each file's lines choose.
inline constexpr char autoEncodingName[] = "auto";

// What the long options ask for besides the run's settings.
struct LongRequests {
  enum Action { run, help, version };
  Action action = run;
  // --encoding, which holds for the whole run whatever the option words say.
  bool encodingGiven = false;
  InputEncoding givenEncoding = InputEncoding::Utf8;
  bool encodingAuto = false;  // --encoding=auto: each file's lines choose its encoding
  // Why the last value was refused, where the reason names it; empty otherwise.
  char fault[64] = "";
};

// Hands each choice of an option and what --help says of it to `visit`.
using ChoiceVisitor = void (*)(const char* name, const char* help, void* context);
using ChoiceWalk = void (*)(ChoiceVisitor visit, void* context);

struct LongOption {
  const char* name;  // "--" first; one that takes a value is written NAME=VALUE
  bool takesValue;
  // Applies the option; false for a value that is none of its choices.
  bool (*apply)(const char* value, RunSettings& settings, LongRequests& requests);
  const char* fault;  // why a value is none of its choices
  // --help: the value's name and the option's lines, or, where it has them, one line
  // per choice; and whether it is listed with the code pages.
  const char* valueName;
  const char* const* help;
  ChoiceWalk choices;
  bool withCodePages;
};

extern const LongOption longOptions[];
extern const int longOptionCount;

// The row of the word's long option, with `value` after its "=" for one that takes a
// value; null for a word that names none.
const LongOption* findLongOption(const char* word, const char*& value);
