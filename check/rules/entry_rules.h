// The rules of a dictionary's entries against its .aff: G, a bad flag, and P, a bad
// morphological field. Each judges an entry's first piece; they hold for no line
// without --dic.
#pragma once

#include "file_rule.h"

class EntryRule : public FileRule {
 public:
  explicit EntryRule(const FileFacts& facts) : facts_(facts) {}
  Verdict judges(const JudgedLine& line, EntryFacts& facts) override;

 protected:
  // The bad span of the entry's text, when there is one; its start and length.
  virtual bool findsFault(const JudgedLine& line, std::size_t& at, std::size_t& length) const = 0;
  // Whether the entry carries the bad span, as json's "flag".
  virtual bool carriesFault() const { return false; }
  const FileFacts facts_;

 private:
  bool startsLine_ = true;  // the next chunk starts its line
};

class BadFlag : public EntryRule {
 public:
  using EntryRule::EntryRule;

 private:
  bool findsFault(const JudgedLine& line, std::size_t& at, std::size_t& length) const override;
  bool carriesFault() const override { return true; }
};

class BadField : public EntryRule {
 public:
  using EntryRule::EntryRule;

 private:
  bool findsFault(const JudgedLine& line, std::size_t& at, std::size_t& length) const override;
};
