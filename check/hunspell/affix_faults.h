// The faults of a hunspell .aff itself, each on its line: those that hunspell reports
// only when built with its warnings on, and the ones that other readers stop at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "affix_file.h"

// In the order of their labels.
enum class AffixFault : std::uint8_t {
  wrongAffixCount,   // an SFX/PFX header's count is not the number of its rule lines
  flagDefinedTwice,  // a second header for a class already defined
  badCondition,      // a condition that does not parse, or that its strip can never meet
  badAffixFlag,      // a malformed flag, or a continuation class that is defined nowhere
  wrongTableCount,   // a table's header count is not the number of its lines
  badValue,          // a keyword's value that is no number, or no SET or FLAG known
  nulByte,           // the line holds a NUL
};
constexpr int affixFaultCount = 7;

// The faults of every line of one .aff, looked up by line.
class AffixFaults {
 public:
  void add(std::int64_t line, AffixFault fault);
  void finish();  // after the last add
  bool holds(std::int64_t line, AffixFault fault) const;
  // The first line numbered `from` or later with the fault, or 0.
  std::int64_t nextLine(std::int64_t from, AffixFault fault) const;

 private:
  std::vector<std::uint8_t> byLine_;                  // each line's faults as bits, by its number
  std::vector<std::int64_t> lines_[affixFaultCount];  // each fault's lines, in order
};

// The faults of the .aff's bytes, which `facts` were read from.
AffixFaults findAffixFaults(const char* bytes, std::size_t length, const AffixFacts& facts);
