// Owns the reading of a .aff: its SET and FLAG lines, whatever else and however long.
#include "affix_file.h"

#include <algorithm>
#include <cstring>

#include "check/core/bytes.h"
#include "check/text/byte_classes.h"
#include "check/text/utf8.h"

namespace {

bool endsLine(unsigned char byte) {
  return byte == '\n' || byte == '\r';
}

// Where a word of a line starts and ends.
struct WordSpan {
  std::size_t at, end;
};

// The word from `from` on, past the blanks before it; empty at the line's end.
WordSpan wordFrom(const char* text, std::size_t length, std::size_t from) {
  while (from < length && isBlank(static_cast<unsigned char>(text[from]))) ++from;
  return WordSpan{from, findBlank(text, length, from)};
}

// Collects a line's first two words after its keyword, each up to a bound, and takes in
// the flags they define when the line ends.
class FlagCollector {
 public:
  explicit FlagCollector(AffixFacts& facts) : facts_(facts) {}

  void take(unsigned char byte) {
    if (isBlank(byte)) {
      if (lengths_[word_] > 0 && word_ == words - 1) done_ = true;
      if (lengths_[word_] > 0 && word_ < words - 1) ++word_;
      return;
    }
    if (lengths_[word_] < longestWord) {
      text_[word_][lengths_[word_]++] = static_cast<char>(byte);
    } else {
      cut_[word_] = true;
    }
  }
  void endLine() {
    // A word cut at the bound is no keyword, and defines nothing.
    define(text_[0], cut_[0] ? 0 : lengths_[0], text_[1], cut_[1] ? 0 : lengths_[1]);
    for (int word = 0; word < words; ++word) {
      lengths_[word] = 0;
      cut_[word] = false;
    }
    word_ = 0;
    done_ = false;
  }
  // The line's words are all taken: the rest of it tells nothing.
  bool isDone() const { return done_; }
  // Nothing of the line is taken yet.
  bool atLineStart() const { return word_ == 0 && lengths_[0] == 0 && !cut_[0]; }
  // Takes in what a whole line defines, as take() and endLine() would one byte at a
  // time, from its first two words where they stand; returns the first one's end.
  std::size_t takeWords(const char* text, std::size_t length) {
    WordSpan keyword = wordFrom(text, length, 0);
    if (!mayDefine(text + keyword.at, keyword.end - keyword.at)) return keyword.end;
    WordSpan value = wordFrom(text, length, keyword.end);
    auto kept = [](WordSpan span) {
      std::size_t size = span.end - span.at;
      return size > longestWord ? 0 : size;
    };
    define(text + keyword.at, kept(keyword), text + value.at, kept(value));
    return keyword.end;
  }

 private:
  static constexpr int words = 2 + 1;
  static constexpr std::size_t longestWord = 255;

  // Most flags are under 0x10000: a bit each answers for them at once, and keeps the
  // list from holding each of them once a line that names it.
  void defineFlag(const char* text, std::size_t length) {
    std::uint32_t unit;
    if (!firstFlagUnit(text, length, facts_.flags, unit)) return;
    AffixFlags& flags = facts_.defined;
    if (unit < 0x10000) {
      std::uint64_t bit = std::uint64_t{1} << (unit % 64);
      if ((flags.below[unit / 64] & bit) != 0) return;
      flags.below[unit / 64] |= bit;
    }
    flags.defined.push_back(unit);
  }
  void define(const char* keyword, std::size_t keywordLength, const char* value,
              std::size_t length);
  // The keywords of what define() takes in have two bytes (AF, AM) or more; a table's
  // rows of three (REP, MAP...) all but SFX and PFX.
  static bool mayDefine(const char* keyword, std::size_t length) {
    return length == 2 || length > 3 ||
           (length == 3 && (AffixKeyword("SFX").isWord(keyword, length) ||
                            AffixKeyword("PFX").isWord(keyword, length)));
  }
  void defineRuleFlags(const char* text, std::size_t length);
  // An alias table: its first line is the header with the count, the others its rows.
  static void countAlias(bool& seen, std::int64_t& rows) {
    if (seen) ++rows;
    seen = true;
  }

  AffixFacts& facts_;
  char text_[words][longestWord];
  std::size_t lengths_[words] = {};
  bool cut_[words] = {};
  int word_ = 0;
  bool done_ = false;
  bool compoundRuleHeader_ = false;
};

// Takes in what a line whose first two words are the keyword and the value defines.
void FlagCollector::define(const char* keyword, std::size_t keywordLength, const char* value,
                           std::size_t length) {
  if (length == 0) return;
  AffixFlags& flags = facts_.defined;
  auto keywordIs = [keyword, keywordLength](AffixKeyword known) {
    return known.isWord(keyword, keywordLength);
  };
  if (keywordIs("SFX") || keywordIs("PFX")) return defineFlag(value, length);
  if (isFlagKeyword(keyword, keywordLength)) return defineFlag(value, length);
  if (keywordIs("AF")) return countAlias(flags.hasFlagAliases, flags.flagAliases);
  if (keywordIs("AM")) return countAlias(flags.hasFieldAliases, flags.fieldAliases);
  if (keywordIs("COMPOUNDRULE")) {
    if (!compoundRuleHeader_ && isDecimal(value, length)) {
      compoundRuleHeader_ = true;
      return;
    }
    defineRuleFlags(value, length);
  }
}

// A COMPOUNDRULE pattern's flags: each character but the operators, or with long and
// numeric flags each one in parentheses.
void FlagCollector::defineRuleFlags(const char* text, std::size_t length) {
  FlagKind kind = facts_.flags;
  bool grouped = kind == FlagKind::twoBytes || kind == FlagKind::number;
  for (std::size_t at = 0; at < length;) {
    char byte = text[at];
    if (grouped) {
      if (byte != '(') {
        ++at;
        continue;
      }
      std::size_t end = at + 1;
      while (end < length && text[end] != ')') ++end;
      defineFlag(text + at + 1, end - at - 1);
      at = end + 1;
      continue;
    }
    if (byte == '*' || byte == '?' || byte == '(' || byte == ')') {
      ++at;
      continue;
    }
    int taken = kind == FlagKind::utf8Character ? wellFormedLength(text + at, length - at) : 1;
    std::size_t step = static_cast<std::size_t>(taken > 0 ? taken : 1);
    defineFlag(text + at, step);
    at += step;
  }
}

// Reads the .aff a byte at a time, holding only what a line's first words need.
class AffixScanner {
 public:
  explicit AffixScanner(AffixFacts& facts) : facts_(facts), collector_(facts) {}

  void take(unsigned char byte) {
    if (byte == 0) facts_.holdsNul = true;
    if (endsLine(byte)) return endLine();
    static constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
    if (skipsMark_ > 0 && byte == mark[3 - skipsMark_]) {
      --skipsMark_;
      return;
    }
    skipsMark_ = 0;
    collector_.take(byte);
    if (state_ == State::keyword) return takeKeyword(byte);
    if (state_ == State::beforeValue && isBlank(byte)) return;
    if (state_ == State::beforeValue) state_ = State::value;
    if (state_ == State::value) takeValue(byte);
  }
  void end() { endLine(); }
  // The rest of the line up to its end tells nothing but where a NUL stands.
  bool skipsRestOfLine() const {
    return skipsMark_ == 0 && state_ == State::rest && collector_.isDone();
  }
  // A line may be taken whole: none of it is taken, and no byte order mark may come.
  bool atLineStart() const {
    return skipsMark_ == 0 && state_ == State::keyword && keywordLength_ == 0 &&
           collector_.atLineStart();
  }
  // Takes a line that holds no NUL, without its end, as take() would byte by byte.
  void takeLine(const char* text, std::size_t length) {
    // The keyword starts the line (a blank before it makes it none); its value is the
    // next word.
    std::size_t keyword = collector_.takeWords(text, length);
    if (keyword >= 3 && std::memcmp(text, "SET", 3) == 0 && !facts_.hasSet) {
      keywordIs_ = Keyword::set;
    } else if (keyword >= 4 && std::memcmp(text, "FLAG", 4) == 0 && !flagSeen_) {
      keywordIs_ = Keyword::flag;
    }
    if (keywordIs_ != Keyword::none) {
      WordSpan value = wordFrom(text, length, keyword);
      std::size_t size = value.end - value.at;
      valueLength_ = size < AffixFacts::longestName ? size : AffixFacts::longestName;
      std::memcpy(value_, text + value.at, valueLength_);
      valueCut_ = size > AffixFacts::longestName;
    }
    endLine();
  }

 private:
  enum class State { keyword, beforeValue, value, rest };
  enum class Keyword { none, set, flag };

  void takeKeyword(unsigned char byte) {
    if (keywordLength_ < sizeof keyword_) keyword_[keywordLength_++] = static_cast<char>(byte);
    // Hunspell takes a line that starts with the keyword, and its next word as the value.
    if (keywordLength_ == 3 && std::memcmp(keyword_, "SET", 3) == 0 && !facts_.hasSet) {
      keywordIs_ = Keyword::set;
    } else if (keywordLength_ == 4 && std::memcmp(keyword_, "FLAG", 4) == 0 && !flagSeen_) {
      keywordIs_ = Keyword::flag;
    }
    if (keywordIs_ != Keyword::none && isBlank(byte)) state_ = State::beforeValue;
    if (keywordIs_ == Keyword::none && (isBlank(byte) || keywordLength_ >= 4)) {
      state_ = State::rest;
    }
  }

  void takeValue(unsigned char byte) {
    if (isBlank(byte)) {
      state_ = State::rest;
      return;
    }
    if (valueLength_ < AffixFacts::longestName) {
      value_[valueLength_++] = static_cast<char>(byte);
    } else {
      valueCut_ = true;
    }
  }

  void endLine() {
    collector_.endLine();
    value_[valueLength_] = '\0';
    if (keywordIs_ == Keyword::set && valueLength_ > 0) {
      facts_.hasSet = true;
      std::memcpy(facts_.setName, value_, valueLength_ + 1);
      facts_.setNameCut = valueCut_;
    } else if (keywordIs_ == Keyword::flag && valueLength_ > 0) {
      flagSeen_ = true;
      facts_.flags = std::strcmp(value_, "long") == 0    ? FlagKind::twoBytes
                     : std::strcmp(value_, "num") == 0   ? FlagKind::number
                     : std::strcmp(value_, "UTF-8") == 0 ? FlagKind::utf8Character
                                                         : FlagKind::oneByte;
    }
    state_ = State::keyword;
    keywordIs_ = Keyword::none;
    keywordLength_ = valueLength_ = 0;
    valueCut_ = false;
  }

  AffixFacts& facts_;
  FlagCollector collector_;
  State state_ = State::keyword;
  Keyword keywordIs_ = Keyword::none;
  char keyword_[4];
  std::size_t keywordLength_ = 0;
  char value_[AffixFacts::longestName + 1];
  std::size_t valueLength_ = 0;
  bool valueCut_ = false;
  bool flagSeen_ = false;
  int skipsMark_ = 3;  // a UTF-8 byte order mark may open the file
};

// The first LF, CR or NUL from `from` on, or `end`: eight bytes at a time.
const char* findLineStop(const char* from, const char* end) {
  for (; end - from >= 8; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    std::uint64_t found = zeroBytes(word ^ 0x0A0A0A0A0A0A0A0Au) |
                          zeroBytes(word ^ 0x0D0D0D0D0D0D0D0Du) | zeroBytes(word);
    if (found != 0) return from + lowestBit(found) / 8;
  }
  while (from < end && *from != '\n' && *from != '\r' && *from != '\0') ++from;
  return from;
}

}  // namespace

AffixFacts readAffixFacts(ByteSource& source) {
  AffixFacts facts;
  facts.opened = true;
  facts.defined.below.assign(0x10000 / 64, 0);
  AffixScanner scanner(facts);
  char block[4096];
  long long total = 0;
  while (!facts.holdsNul) {
    long got = source.read(block, sizeof block);
    if (got < 0) {
      facts.readError = source.errorNumber();
      break;
    }
    if (got == 0) break;
    total += got;
    if (total > AffixFacts::largestSize) {
      facts.tooLarge = true;
      break;
    }
    // In a block with no CR and no NUL, the usual one, a line stops at its LF alone.
    bool plain = std::memchr(block, '\r', static_cast<std::size_t>(got)) == nullptr &&
                 std::memchr(block, '\0', static_cast<std::size_t>(got)) == nullptr;
    auto lineStop = [plain, &block, got](long from) {
      if (!plain) return findLineStop(block + from, block + got);
      const void* lineFeed = std::memchr(block + from, '\n', static_cast<std::size_t>(got - from));
      return lineFeed != nullptr ? static_cast<const char*>(lineFeed) : block + got;
    };
    for (long at = 0; at < got && !facts.holdsNul; ++at) {
      // A line that ends in the block is taken whole; one cut by the block's end, one
      // with a NUL and the byte order mark go a byte at a time.
      if (scanner.atLineStart()) {
        const char* stop = lineStop(at);
        if (stop != block + got && *stop != '\0') {
          scanner.takeLine(block + at, static_cast<std::size_t>(stop - (block + at)));
          at = stop - block;  // its end is taken with it
          continue;
        }
      }
      // Most of a rule line is past the words that tell anything: passed over.
      if (scanner.skipsRestOfLine()) {
        at = lineStop(at) - block;
        if (at == got) break;
      }
      scanner.take(static_cast<unsigned char>(block[at]));
    }
  }
  scanner.end();
  std::vector<std::uint32_t>& defined = facts.defined.defined;
  std::sort(defined.begin(), defined.end());
  defined.erase(std::unique(defined.begin(), defined.end()), defined.end());
  return facts;
}

namespace {

// The keywords whose value is a flag that entries may carry.
constexpr AffixKeyword flagKeywords[] = {
    "COMPOUNDFLAG",       "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND", "COMPOUNDPERMITFLAG",
    "COMPOUNDFORBIDFLAG", "COMPOUNDROOT",  "ONLYINCOMPOUND", "NEEDAFFIX",   "PSEUDOROOT",
    "CIRCUMFIX",          "FORBIDDENWORD", "KEEPCASE",       "NOSUGGEST",   "LEMMA_PRESENT",
    "SUBSTANDARD",        "WARN",          "FORCEUCASE",
};

}  // namespace

bool isFlagKeyword(const char* text, std::size_t length) {
  // The lines of rules and tables, most of a file, have shorter keywords than any of them.
  if (length < 4) return false;
  for (const AffixKeyword& keyword : flagKeywords) {
    if (keyword.isWord(text, length)) return true;
  }
  return false;
}

bool isDecimal(const char* text, std::size_t length) {
  if (length == 0) return false;
  for (std::size_t at = 0; at < length; ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

bool isNumberUpTo(const char* text, std::size_t length, std::int64_t largest) {
  if (length > 10 || !isDecimal(text, length)) return false;
  std::int64_t value = 0;
  for (std::size_t at = 0; at < length; ++at) value = value * 10 + (text[at] - '0');
  return value >= 1 && value <= largest;
}

bool firstFlagUnit(const char* text, std::size_t length, FlagKind kind, std::uint32_t& unit) {
  if (length == 0) return false;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  switch (kind) {
    case FlagKind::oneByte:
      unit = bytes[0];
      return true;
    case FlagKind::twoBytes:
      if (length < 2) return false;
      unit = std::uint32_t{bytes[0]} << 8 | bytes[1];
      return true;
    case FlagKind::number: {
      std::uint32_t value = 0;
      std::size_t at = 0;
      for (; at < length && text[at] >= '0' && text[at] <= '9' && value <= 65535; ++at)
        value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
      unit = value;
      return at > 0 && value >= 1 && value <= 65535;
    }
    case FlagKind::utf8Character: {
      int taken = wellFormedLength(text, length);
      if (taken == 0) return false;
      unit = codePointOf(text, taken);
      return true;
    }
  }
  return false;
}

bool affixPathOf(const char* dictionaryPath, char* into, std::size_t capacity) {
  std::size_t length = std::strlen(dictionaryPath);
  if (length >= 4 && std::strcmp(dictionaryPath + length - 4, ".dic") == 0) length -= 4;
  if (length + 5 > capacity) return false;
  std::memcpy(into, dictionaryPath, length);
  std::memcpy(into + length, ".aff", 5);
  return true;
}

bool encodingOfSet(const char* name, InputEncoding& encoding) {
  // --encoding takes hunspell's spellings too.
  return encodingNamed(name, encoding);
}
