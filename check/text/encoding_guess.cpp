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
  bool wellFormed = true;
  for (std::size_t at = 0; at < length && wellFormed;) {
    int taken = wellFormedLength(text + at, length - at);
    wellFormed = taken > 0;
    at += static_cast<std::size_t>(taken);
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

// Takes in one word beyond ASCII of `length` bytes at `text`.
void readWord(const char* text, std::size_t length, InputEncoding encoding,
              SampleReading& reading) {
  ScriptSet common = scriptSets[everyScript];
  bool letters = true, mixed = false, ascii = false;
  for (std::size_t at = 0; at < length; ++at) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    ascii = ascii || byte < 0x80;
    std::uint32_t code = codePointOfByte(byte, encoding);
    CharacterKind kind = kindOf(code);
    if (isUnassignedByte(byte, encoding)) reading.unassigned = true;
    if (code >= 0x80 && code <= 0x9F) ++reading.controls;
    if (!isLetterKind(kind) && kind != CharacterKind::mark) {
      // A character that is no letter ends a word as X reads it.
      ++reading.others;
      letters = false;
      common = scriptSets[everyScript];
      continue;
    }
    if (byte >= 0x80 && kind == CharacterKind::lower) ++reading.lower;
    if (!intersectScripts(common, scriptSets[scriptSetOf(code)])) {
      mixed = true;
      common = scriptSets[everyScript];
    }
  }
  ++reading.words;
  if (mixed) ++reading.mixed;
  if (letters && !mixed) ++reading.oneScript;
  if (letters && !mixed && !ascii && sharesScript(common, scriptSets[scriptSetOf('A')]))
    ++reading.latinBeyondAscii;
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
  sample.forEachOwnLine([&](const char* text, std::size_t length) {
    for (std::size_t at = 0; at < length;) {
      if (!isWordByte(static_cast<unsigned char>(text[at]))) {
        ++at;
        continue;
      }
      std::size_t end = at;
      bool beyondAscii = false;
      for (; end < length && isWordByte(static_cast<unsigned char>(text[end])); ++end)
        beyondAscii = beyondAscii || static_cast<unsigned char>(text[end]) >= 0x80;
      if (beyondAscii) readWord(text + at, end - at, encoding, reading);
      at = end;
    }
  });
  return reading;
}

bool mostWordsMix(const EncodingSample& sample, InputEncoding encoding) {
  SampleReading reading = readingOf(sample, encoding);
  // One word is no evidence: a list may hold a real mix or two.
  return reading.mixed >= 2 && 2 * reading.mixed >= reading.words;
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
