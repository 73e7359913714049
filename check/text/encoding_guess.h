// Which encoding a list's bytes are in, judged on a sample of its lines: the lines that
// hold a byte from 0x80 up, the only ones that read differently in each encoding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input_code_pages.h"

// Up to 64 KiB of lines, kept whole, and what UTF-8 makes of them.
class EncodingSample {
 public:
  static constexpr std::size_t capacity = 64 * 1024;

  EncodingSample() = default;
  ~EncodingSample();
  EncodingSample(const EncodingSample&) = delete;
  EncodingSample& operator=(const EncodingSample&) = delete;

  // Keeps a line without its line end, when it holds a byte from 0x80 up and fits in
  // what is left; false once the sample is full or its memory could not be had.
  bool add(const char* text, std::size_t length);
  // The same for a line whose UTF-8 the caller has judged already.
  bool add(const char* text, std::size_t length, bool wellFormed);
  bool isEmpty() const { return lineCount_ == 0; }
  bool isFull() const { return full_; }
  // Every line kept is well-formed UTF-8.
  bool isUtf8() const { return !isEmpty() && illFormedLines_ == 0; }
  // More of the lines kept are well-formed UTF-8 than not, or none is kept.
  bool mostlyUtf8() const { return 2 * illFormedLines_ < lineCount_ || isEmpty(); }
  // Some line kept is ill-formed UTF-8, and none is well-formed.
  bool isNoUtf8() const { return illFormedLines_ > 0 && illFormedLines_ == lineCount_; }

  // Hands `visit` each line kept, as (text, length), but those that are well-formed
  // UTF-8 among lines that are not: pasted from elsewhere, they tell nothing of the
  // list's own encoding.
  template <typename Visit>
  void forEachOwnLine(Visit visit) const {
    for (std::size_t at = 0; at < used_;) {
      std::uint32_t stored;
      copyLength(at, stored);
      std::uint32_t length = stored & ~wellFormedBit;
      if ((stored & wellFormedBit) == 0 || illFormedLines_ == 0)
        visit(bytes_ + at + sizeof stored, static_cast<std::size_t>(length));
      at += sizeof stored + length;
    }
  }

 private:
  static constexpr std::uint32_t wellFormedBit = 1u << 31;  // in a line's stored length

  void copyLength(std::size_t at, std::uint32_t& length) const;

  char* bytes_ = nullptr;  // each line's length, then its bytes
  std::size_t used_ = 0;
  std::size_t lineCount_ = 0;
  std::size_t illFormedLines_ = 0;
  bool full_ = false;
};

// How one single-byte encoding reads the sample's words, a word being a run of bytes
// that are ASCII letters or from 0x80 up, counted when it holds one of the latter.
struct SampleReading {
  std::int64_t words = 0;      // the words beyond ASCII
  std::int64_t oneScript = 0;  // of those, the ones that are letters of one script
  std::int64_t mixed = 0;      // the ones whose letters mix scripts, as X reads them
  std::int64_t others = 0;     // characters from 0x80 up that are no letters
  std::int64_t lower = 0;      // characters from 0x80 up that are lower-case letters
  // Words of Latin letters without one of ASCII, which Latin languages hardly write:
  // the Latin reading of another script's page.
  std::int64_t latinBeyondAscii = 0;
  std::int64_t controls = 0;  // C1 controls, which no text holds
  bool unassigned = false;    // a byte that the encoding leaves unassigned
  // Reads the sample with no fault: every byte assigned and no control, no word a mix.
  bool fits() const { return !unassigned && controls == 0 && mixed == 0; }
};

// The sample's reading in a single-byte encoding; a classic code page reads as the
// decoded encoding of the same bytes.
SampleReading readingOf(const EncodingSample& sample, InputEncoding encoding);

// True when two of the sample's words beyond ASCII or more, and half of them at least,
// mix scripts in the encoding: its letters are not the ones the list was written in.
bool mostWordsMix(const EncodingSample& sample, InputEncoding encoding);

// The single-byte encoding that reads the sample best, and its reading: the most words
// of one script, then the fewest characters that are no letters, then the fewest words
// of Latin letters beyond ASCII alone, then the most lower-case letters (a list is
// mostly lower case, and the Cyrillic pages differ in where they put it), then the order
// of guessOrder.
SampleReading bestReading(const EncodingSample& sample, InputEncoding& encoding);

// The order that breaks ties between the single-byte encodings; the README shows it.
extern const InputEncoding guessOrder[];
extern const int guessOrderCount;
