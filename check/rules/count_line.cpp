// Owns the check of a dictionary's count line against its entries.
#include "count_line.h"

#include "check/hunspell/dictionary_entry.h"
#include "report_rules.h"

bool CountLine::holdsAtEnd(const FileEnd& end, EntryFacts& facts) {
  if (end.lines == 0) return false;
  if (countOnLine(end.firstLine.text, end.firstLine.textLength) == end.entries) return false;
  facts.count = end.entries;
  return true;
}

FileRule* makeCountLine(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<CountLine>(room, facts);
}
