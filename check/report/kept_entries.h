// A part of a file's report kept until its slice knows that it prints it: a slice that
// checks its lines before the slices ahead of it have counted theirs numbers them from
// its own first line, and prints them once the lines before them are known; one that
// may give its range up keeps its report until it is whole. The lines that an entry's
// facts name are kept as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report_printer.h"

class KeptEntries : public ReportPrinter {
 public:
  // Keeps entries up to about `bound` bytes; past them, its output fails, so that the
  // check stops, and nothing is kept. Its output fails too once `report`, where the
  // entries are to go, has stopped: the check reads no further then.
  KeptEntries(const ReportOutput& report, const Diagnostics& notes, std::size_t bound);

  void fileStarts(const char*, const char*, InputEncoding) override { spoil(); }
  void entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts& facts) override;
  void notice(std::int64_t line, const char* message) override;
  // A text's part has none of these: one that comes is not kept, and the part is not.
  void total(std::int64_t) override { spoil(); }
  void failure(Failure, const char*) override { spoil(); }
  void encodingChosen(InputEncoding) override { spoil(); }
  void summary(const char*, const RuleTally*, int, std::int64_t) override { spoil(); }
  void runEnds() override { spoil(); }

  // True when every entry and notice was kept.
  bool keptAll() const { return !spoilt_ && !unused_.failed(); }
  // Prints what was kept into `printer`, each line numbered `linesBefore` further on.
  void printInto(ReportPrinter& printer, std::int64_t linesBefore) const;

 private:
  struct Kept {
    std::int64_t line;
    RuleSet held;
    EntryFacts facts;
    Chunk chunk;
    std::size_t textAt;   // where Kept's bytes start in bytes_: the text, or the message
    std::size_t afterAt;  // the bytes after a cut
    std::size_t flagAt;
    bool isNotice;
  };
  // Keeps `count` bytes; false, and the part spoilt, when they pass the bound.
  bool keepBytes(const char* bytes, std::size_t count, std::size_t& at);
  void spoil();

  ReportOutput unused_;  // the printer's own, which fails once the part is spoilt
  bool spoilt_ = false;
  std::size_t bound_;
  std::string bytes_;
  std::vector<Kept> kept_;
};
