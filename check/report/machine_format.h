// The formats that editors, scripts and CI read: one line per entry, JSON Lines, and
// GitHub Actions workflow commands. Every line ends with the platform's line end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/core/chunk.h"
#include "check/rules/report_rules.h"
#include "check/text/input_code_pages.h"
#include "report_output.h"
#include "report_printer.h"

// What every machine format keeps of the file and of the last set of rules: the path as
// the format writes it and an entry's bytes before its line number, made once per file,
// and its bytes from the line number to the text, made once per set of rules.
class MachinePrinter : public ReportPrinter {
 public:
  using ReportPrinter::ReportPrinter;
  void fileStarts(const char* name, const char* path, InputEncoding encoding) override;
  void encodingChosen(InputEncoding encoding) override { encoding_ = encoding; }
  void runEnds() override {}

 protected:
  // The path as the format writes it, into `into`; returns its length.
  virtual std::size_t formPath(const char* path, char* into) const = 0;
  // An entry's bytes before its line number, the path's form among them, into `into`;
  // returns their length.
  virtual std::size_t formLead(char* into) const = 0;
  // An entry's bytes between its line number and its text, the rules of `held` among
  // them, into `into`; returns their length.
  virtual std::size_t formRules(RuleSet held, char* into) const = 0;
  // The failure's words, and its reason after them when there is one.
  static std::size_t failureWords(Failure failure, const char* reason, char* into,
                                  std::size_t capacity);
  // The rules' form for `held`, made again only when the set changes.
  void prepareRules(RuleSet held);

  static constexpr std::size_t formRoom = 4096;  // six bytes for each byte of a path
  const char* path_ = "";
  InputEncoding encoding_ = InputEncoding::Classic1251;
  char pathForm_[formRoom];
  std::size_t pathLength_ = 0;
  char leadForm_[formRoom + 64];
  std::size_t leadLength_ = 0;
  RuleSet preparedHeld_ = 0;
  bool rulesPrepared_ = false;
  char rulesForm_[formRoom];
  std::size_t rulesLength_ = 0;
  NumberStepper numbers_;
};

// A line per entry whose rules are their labels, and no totals: `lines` and `github`.
class LabelledLines : public MachinePrinter {
 public:
  using MachinePrinter::MachinePrinter;
  void notice(std::int64_t, const char*) override {}
  void total(std::int64_t) override {}
  void summary(const char* path, const RuleTally* rules, int count, std::int64_t lines) override;

 protected:
  // The labels of `held` between the two separators.
  static std::size_t formLabels(RuleSet held, const char* before, char* into);
};

// PATH:LINE: LABELS: TEXT, the form of compilers' messages; failures on standard error.
class LinesPrinter : public LabelledLines {
 public:
  using LabelledLines::LabelledLines;
  void entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts& facts) override;
  void failure(Failure failure, const char* reason) override;

 private:
  std::size_t formPath(const char* path, char* into) const override;
  std::size_t formLead(char* into) const override;
  std::size_t formRules(RuleSet held, char* into) const override;
};

// JSON Lines: an entry, notice, error or total object a line.
class JsonPrinter : public MachinePrinter {
 public:
  using MachinePrinter::MachinePrinter;
  void entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts& facts) override;
  void notice(std::int64_t line, const char* message) override;
  void total(std::int64_t lines) override;
  void failure(Failure failure, const char* reason) override;
  void searchFailure(const char* pattern, const char* message) override;
  void encodingChosen(InputEncoding encoding) override;
  void rewritten(const char* message) override;
  void summary(const char* path, const RuleTally* rules, int count, std::int64_t lines) override;

 private:
  std::size_t formPath(const char* path, char* into) const override;
  std::size_t formLead(char* into) const override;
  std::size_t formRules(RuleSet held, char* into) const override;
};

// GitHub Actions workflow commands: ::warning for an entry, ::error for a failure.
class GithubPrinter : public LabelledLines {
 public:
  using LabelledLines::LabelledLines;
  void entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts& facts) override;
  void failure(Failure failure, const char* reason) override;
  void searchFailure(const char* pattern, const char* message) override;

 private:
  std::size_t formPath(const char* path, char* into) const override;
  std::size_t formLead(char* into) const override;
  std::size_t formRules(RuleSet held, char* into) const override;
};
