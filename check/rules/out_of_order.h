// O: a line that sorts strictly before the entry above it. Empty lines are passed over,
// and so, in a dictionary, are the count line and comments, which no rule sees; a long
// line is compared by its first piece, an entry of a dictionary by its word.
#pragma once

#include "file_rule.h"
#include "line_order.h"

class OutOfOrder : public FileRule {
 public:
  // Compares the text's first entry with the entry above it, where the facts give one.
  explicit OutOfOrder(const FileFacts& facts);
  ~OutOfOrder() override;
  OutOfOrder(const OutOfOrder&) = delete;
  OutOfOrder& operator=(const OutOfOrder&) = delete;

  // Its entry carries the number of the line above, which it should not follow.
  Verdict judges(const JudgedLine& line, EntryFacts& facts) override;
  // The first line that sorts before the one above it, or a line longer than a chunk,
  // which is judged by its first piece; or `end`.
  const char* findsNext(const char* from, const char* end, std::int64_t number) override;

 private:
  const LineOrder order_;
  const InputEncoding encoding_;
  // Takes the room for the entry above; false when no memory can be had for it.
  bool hasRoom();
  // Copies the entry above into the room, before the bytes it points to go.
  void keepAbove();

  char* room_ = nullptr;  // for the text of the entry above, taken with the first entry
  // The text compared of the entry above: in room_, or in the span that is walked.
  const char* above_ = nullptr;
  std::size_t aboveLength_ = 0;
  std::int64_t aboveLine_ = 0;  // 0: none yet
  bool afterPiece_ = false;     // the last chunk judged was a full piece of its line
  bool lostAbove_ = false;      // the entry above the text was not had: nothing is judged
};
