// Owns the sample of a list's lines and the ranking of the encodings that read it.
#include "encoding_guess.h"

#include <cstring>

#include "byte_classes.h"
#include "platform/system.h"
#include "unicode.h"
#include "utf8.h"

// The common single-byte encodings of word lists first: Russian, then Western and
// Central European, Greek, the other Cyrillic pages, and the rest.
extern const InputEncoding guessOrder[] = {
    InputEncoding::Windows1251, InputEncoding::Koi8R,       InputEncoding::Iso8859_1,
    InputEncoding::Windows1252, InputEncoding::Iso8859_15,  InputEncoding::Iso8859_2,
    InputEncoding::Windows1250, InputEncoding::Iso8859_7,   InputEncoding::Windows1253,
    InputEncoding::Koi8U,       InputEncoding::Ibm866,      InputEncoding::Iso8859_5,
    InputEncoding::Iso8859_9,   InputEncoding::Windows1254, InputEncoding::Iso8859_13,
    InputEncoding::Windows1257, InputEncoding::Iso8859_4,   InputEncoding::Iso8859_10,
    InputEncoding::Iso8859_14,  InputEncoding::Iso8859_16,  InputEncoding::Iso8859_3,
    InputEncoding::Iso8859_6,   InputEncoding::Iso8859_8,   InputEncoding::Iso8859_11,
};
extern const int guessOrderCount = sizeof guessOrder / sizeof guessOrder[0];
static_assert(sizeof guessOrder / sizeof guessOrder[0] == encodingCount - firstSingleByte,
              "every single-byte encoding has its place in the order");

EncodingSample::~EncodingSample() {
  platform::releaseMemory(bytes_);
}

void EncodingSample::copyLength(std::size_t at, std::uint32_t& length) const {
  std::memcpy(&length, bytes_ + at, sizeof length);
}

bool EncodingSample::add(const char* text, std::size_t length) {
  bool wellFormed = true;
  for (std::size_t at = 0; at < length && wellFormed;) {
    int taken = wellFormedLength(text + at, length - at);
    wellFormed = taken > 0;
    at += static_cast<std::size_t>(taken);
  }
  return add(text, length, wellFormed);
}

bool EncodingSample::add(const char* text, std::size_t length, bool wellFormed) {
  if (full_) return false;
  if (findHighByte(text, length) == nullptr) return true;
  std::uint32_t stored = static_cast<std::uint32_t>(length);
  if (length > capacity || sizeof stored + length > capacity - used_) {
    full_ = true;
    return false;
  }
  if (bytes_ == nullptr) bytes_ = static_cast<char*>(platform::allocateMemory(capacity));
  if (bytes_ == nullptr) {
    full_ = true;
    return false;
  }
  if (wellFormed) stored |= wellFormedBit;
  std::memcpy(bytes_ + used_, &stored, sizeof stored);
  std::memcpy(bytes_ + used_ + sizeof stored, text, length);
  used_ += sizeof stored + length;
  ++lineCount_;
  if (!wellFormed) ++illFormedLines_;
  return true;
}

namespace {

// The decoded encoding that reads a classic code page's bytes.
InputEncoding decodedTwin(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::Classic1251:
      return InputEncoding::Windows1251;
    case InputEncoding::Classic866:
      return InputEncoding::Ibm866;
    case InputEncoding::ClassicKoi8:
      return InputEncoding::Koi8R;
    default:
      return encoding;
  }
}

bool isWordByte(unsigned char byte) {
  return byte >= 0x80 || isEnglishLetter(byte);
}

// What a byte is to the ranking in one encoding, laid out once per encoding.
struct ByteFacts {
  std::uint16_t scripts;  // its character's set of scripts
  bool wordByte;          // an ASCII letter or a byte from 0x80 up: part of a word
  bool inWord;            // a letter or a mark
  bool lower;             // a lower-case letter from 0x80 up
  bool unassigned;
  bool control;  // a C1 control
};

// Every encoding's facts, laid out together on first use, which one thread does while
// the others wait.
struct ByteFactTables {
  ByteFacts facts[encodingCount][256];
  ByteFactTables() {
    for (int page = 0; page < encodingCount; ++page) {
      InputEncoding encoding = static_cast<InputEncoding>(page);
      for (int value = 0; value < 256; ++value) facts[page][value] = factsOf(value, encoding);
    }
  }
  static ByteFacts factsOf(int value, InputEncoding encoding) {
    unsigned char byte = static_cast<unsigned char>(value);
    std::uint32_t code = codePointOfByte(byte, encoding);
    CharacterKind kind = kindOf(code);
    return ByteFacts{static_cast<std::uint16_t>(scriptSetOf(code)),
                     isWordByte(byte),
                     isLetterKind(kind) || kind == CharacterKind::mark,
                     byte >= 0x80 && kind == CharacterKind::lower,
                     isUnassignedByte(byte, encoding),
                     code >= 0x80 && code <= 0x9F};
  }
};

const ByteFacts* byteFactsOf(InputEncoding encoding) {
  static const ByteFactTables tables;
  return tables.facts[static_cast<int>(encoding)];
}

// Takes in the word that starts at `at`, when it holds a byte from 0x80 up; returns
// where it ends. The bytes from 0x80 up alone add to the counts, so that a word of ASCII
// letters leaves them as they were.
std::size_t readWord(const char* text, std::size_t at, std::size_t length, const ByteFacts* facts,
                     SampleReading& reading) {
  ScriptSet common = scriptSets[everyScript];
  int commonSet = everyScript;  // common's index when it is a set of the table, else -1
  bool letters = true, mixed = false, ascii = false, beyondAscii = false;
  for (; at < length && facts[static_cast<unsigned char>(text[at])].wordByte; ++at) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    const ByteFacts& fact = facts[byte];
    ascii = ascii || byte < 0x80;
    beyondAscii = beyondAscii || byte >= 0x80;
    reading.unassigned = reading.unassigned || fact.unassigned;
    reading.controls += fact.control;
    if (!fact.inWord) {
      // A character that is no letter ends a word as X reads it.
      ++reading.others;
      letters = false;
      common = scriptSets[everyScript];
      commonSet = everyScript;
      continue;
    }
    reading.lower += fact.lower;
    // Most letters are of the set of the letters before them: no bits to compare.
    if (fact.scripts == everyScript || fact.scripts == commonSet) continue;
    if (!intersectScripts(common, scriptSets[fact.scripts])) {
      mixed = true;
      common = scriptSets[everyScript];
      commonSet = everyScript;
      continue;
    }
    commonSet = equalScripts(common, scriptSets[fact.scripts]) ? fact.scripts : -1;
  }
  if (!beyondAscii) return at;
  ++reading.words;
  if (mixed) ++reading.mixed;
  if (letters && !mixed) ++reading.oneScript;
  if (letters && !mixed && !ascii && sharesScript(common, scriptSets[scriptSetOf('A')]))
    ++reading.latinBeyondAscii;
  return at;
}

// Ranks two readings: true when `one` reads the sample better than `other`.
bool readsBetter(const SampleReading& one, const SampleReading& other) {
  if (one.oneScript != other.oneScript) return one.oneScript > other.oneScript;
  if (one.others != other.others) return one.others < other.others;
  if (one.latinBeyondAscii != other.latinBeyondAscii)
    return one.latinBeyondAscii < other.latinBeyondAscii;
  return one.lower > other.lower;
}

}  // namespace

SampleReading readingOf(const EncodingSample& sample, InputEncoding encoding) {
  encoding = decodedTwin(encoding);
  SampleReading reading;
  if (!isSingleByteDecoded(encoding)) return reading;
  const ByteFacts* facts = byteFactsOf(encoding);
  sample.forEachOwnLine([&](const char* text, std::size_t length) {
    for (std::size_t at = 0; at < length;) {
      if (facts[static_cast<unsigned char>(text[at])].wordByte) {
        at = readWord(text, at, length, facts, reading);
      } else {
        ++at;
      }
    }
  });
  return reading;
}

namespace {

// Whether the word that starts at `at` mixes scripts, and where it ends; `beyondAscii`
// tells whether it holds a byte from 0x80 up. The count of the file's every look at
// its encoding, so only what a mix needs.
std::size_t mixesInWord(const char* text, std::size_t at, std::size_t length,
                        const ByteFacts* facts, bool& beyondAscii, bool& mixed) {
  ScriptSet common = scriptSets[everyScript];
  int commonSet = everyScript;
  for (; at < length; ++at) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    const ByteFacts& fact = facts[byte];
    if (!fact.wordByte) break;
    beyondAscii = beyondAscii || byte >= 0x80;
    if (!fact.inWord) {
      commonSet = everyScript;
      common = scriptSets[everyScript];
      continue;
    }
    if (fact.scripts == everyScript || fact.scripts == commonSet || mixed) continue;
    if (commonSet == everyScript) {
      common = scriptSets[fact.scripts];
      commonSet = fact.scripts;
    } else if (!intersectScripts(common, scriptSets[fact.scripts])) {
      mixed = true;
    } else {
      commonSet = equalScripts(common, scriptSets[fact.scripts]) ? fact.scripts : -1;
    }
  }
  return at;
}

}  // namespace

bool mostWordsMix(const EncodingSample& sample, InputEncoding encoding) {
  encoding = decodedTwin(encoding);
  if (!isSingleByteDecoded(encoding)) return false;
  const ByteFacts* facts = byteFactsOf(encoding);
  std::int64_t words = 0, mixedWords = 0;
  sample.forEachOwnLine([&](const char* text, std::size_t length) {
    for (std::size_t at = 0; at < length;) {
      if (!facts[static_cast<unsigned char>(text[at])].wordByte) {
        ++at;
        continue;
      }
      bool beyondAscii = false, mixed = false;
      at = mixesInWord(text, at, length, facts, beyondAscii, mixed);
      words += beyondAscii;
      mixedWords += beyondAscii && mixed;
    }
  });
  // One word is no evidence: a list may hold a real mix or two.
  return mixedWords >= 2 && 2 * mixedWords >= words;
}

SampleReading bestReading(const EncodingSample& sample, InputEncoding& encoding) {
  SampleReading best;
  for (int place = 0; place < guessOrderCount; ++place) {
    SampleReading reading = readingOf(sample, guessOrder[place]);
    if (place == 0 || readsBetter(reading, best)) {
      best = reading;
      encoding = guessOrder[place];
    }
  }
  return best;
}
