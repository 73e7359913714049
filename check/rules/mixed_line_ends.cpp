// Owns I's maker; the rule is its header's.
#include "mixed_line_ends.h"

#include "report_rules.h"

FileRule* makeMixedLineEnds(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<MixedLineEnds>(room, facts);
}
