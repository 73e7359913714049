// Owns the reading of a .aff: its SET and FLAG lines, whatever else and however long.
#include "affix_file.h"

#include <cstring>

#include "check/text/byte_classes.h"

namespace {

bool endsLine(unsigned char byte) {
  return byte == '\n' || byte == '\r';
}

// Reads the .aff a byte at a time, holding only what a line's first two words need.
class AffixScanner {
 public:
  explicit AffixScanner(AffixFacts& facts) : facts_(facts) {}

  void take(unsigned char byte) {
    if (byte == 0) facts_.holdsNul = true;
    if (endsLine(byte)) return endLine();
    static constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
    if (skipsMark_ > 0 && byte == mark[3 - skipsMark_]) {
      --skipsMark_;
      return;
    }
    skipsMark_ = 0;
    if (state_ == State::keyword) return takeKeyword(byte);
    if (state_ == State::beforeValue && isBlank(byte)) return;
    if (state_ == State::beforeValue) state_ = State::value;
    if (state_ == State::value) takeValue(byte);
  }
  void end() { endLine(); }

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

}  // namespace

AffixFacts readAffixFacts(ByteSource& source) {
  AffixFacts facts;
  facts.opened = true;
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
    for (long at = 0; at < got && !facts.holdsNul; ++at) {
      scanner.take(static_cast<unsigned char>(block[at]));
    }
  }
  scanner.end();
  return facts;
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
  if (encodingNamed(name, encoding)) return true;
  if (std::strcmp(name, "microsoft-cp1251") == 0) {
    encoding = InputEncoding::Windows1251;
    return true;
  }
  if (std::strcmp(name, "TIS620-2533") == 0) {
    encoding = InputEncoding::Iso8859_11;
    return true;
  }
  // ISO8859-N, hunspell's spelling of iso-8859-N.
  if (std::strncmp(name, "ISO8859-", 8) != 0) return false;
  char spelled[24] = "iso-8859-";
  std::size_t digits = std::strlen(name + 8);
  if (digits == 0 || digits > 2) return false;
  std::memcpy(spelled + 9, name + 8, digits + 1);
  return encodingNamed(spelled, encoding);
}
