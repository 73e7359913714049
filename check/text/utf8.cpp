// Owns the well-formedness of UTF-8 sequences.
#include "utf8.h"

#include <cstring>

#include "check/core/bytes.h"

namespace {

bool isContinuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// The length that a lead byte announces, 0 for a byte that leads none.
int announcedLength(unsigned char lead) {
  if (lead <= 0x7F) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte's range, which rules out overlong forms, surrogates and code points
// above U+10FFFF.
bool fitsSecondByte(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return isContinuation(second);
  }
}

// Well-formedness as a machine of nine states read one byte at a time. Each state is
// the shift of its field in a byte's word, and a field holds the state that the byte
// leads to from there, so that a step is one load, a shift and a mask, with no branch.
namespace step {
constexpr unsigned accept = 0, broken = 6, needs1 = 12, needs2 = 18, needs3 = 24, afterE0 = 30,
                   afterED = 36, afterF0 = 42, afterF4 = 48;
constexpr unsigned width = 63;

constexpr unsigned fromAccept(unsigned byte) {
  if (byte <= 0x7F) return accept;
  if (byte >= 0xC2 && byte <= 0xDF) return needs1;
  if (byte == 0xE0) return afterE0;
  if (byte == 0xED) return afterED;
  if (byte >= 0xE1 && byte <= 0xEF) return needs2;
  if (byte == 0xF0) return afterF0;
  if (byte == 0xF4) return afterF4;
  if (byte >= 0xF1 && byte <= 0xF3) return needs3;
  return broken;
}

constexpr unsigned within(unsigned byte, unsigned low, unsigned high, unsigned then) {
  return byte >= low && byte <= high ? then : broken;
}

constexpr std::uint64_t wordOf(unsigned byte) {
  const unsigned next[][2] = {{accept, fromAccept(byte)},
                              {broken, broken},
                              {needs1, within(byte, 0x80, 0xBF, accept)},
                              {needs2, within(byte, 0x80, 0xBF, needs1)},
                              {needs3, within(byte, 0x80, 0xBF, needs2)},
                              {afterE0, within(byte, 0xA0, 0xBF, needs1)},
                              {afterED, within(byte, 0x80, 0x9F, needs1)},
                              {afterF0, within(byte, 0x90, 0xBF, needs2)},
                              {afterF4, within(byte, 0x80, 0x8F, needs2)}};
  std::uint64_t word = 0;
  for (const auto& row : next) word |= std::uint64_t{row[1]} << row[0];
  return word;
}

struct Table {
  std::uint64_t words[256];
};

constexpr Table makeTable() {
  Table table{};
  for (unsigned byte = 0; byte < 256; ++byte) table.words[byte] = wordOf(byte);
  return table;
}

constexpr Table table = makeTable();
}  // namespace step

// Reads a text of ASCII and well-formed two-byte sequences eight bytes at a time.
class TwoByteWords {
 public:
  // False where a byte is neither ASCII nor of a two-byte sequence, or a sequence is
  // broken; the bytes past the end are zeros.
  bool take(std::uint64_t word, std::size_t width) {
    // Each byte's bits 7, 6 and 5, each at its bit 7.
    std::uint64_t high = word & highs, sixth = (word << 1) & highs, fifth = (word << 2) & highs;
    std::uint64_t continuations = high & ~sixth, leads = high & sixth;
    // C0 and C1 lead overlong forms: their bits 4 to 1 are clear.
    std::uint64_t overlong = ~(((word & 0x1E1E1E1E1E1E1E1Eu) + 0x7F7F7F7F7F7F7F7Fu) & highs);
    // Each lead right before a continuation and each continuation right after a lead.
    // A lead that the end cuts short is a character of one byte either way.
    bool fits =
        (leads & (fifth | overlong)) == 0 && continuations == ((leads << 8) | (leadsBefore_ >> 56));
    leadsBefore_ = leads;
    // One bit a byte: a multiply adds them up in the top byte.
    characters_ += width - (((continuations >> 7) * 0x0101010101010101u) >> 56);
    return fits;
  }
  std::size_t characters() const { return characters_; }

 private:
  static constexpr std::uint64_t highs = 0x8080808080808080u;
  std::uint64_t leadsBefore_ = 0;
  std::size_t characters_ = 0;
};

// Counts the characters of a text of ASCII and two-byte sequences, the most of real
// lists, a word at a time; false for any other text, or one of more than `most`.
bool countsTwoByteText(const char* bytes, std::size_t count, std::size_t most,
                       std::size_t& characters) {
  if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return false;
  TwoByteWords words;
  std::size_t at = 0;
  for (; count - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    if (!words.take(word, 8)) return false;
  }
  if (at < count && !words.take(loadTail(bytes, count, at), count - at)) return false;
  characters = words.characters();
  return characters <= most;
}

}  // namespace

std::size_t lengthOfCharacters(const char* bytes, std::size_t count, std::size_t most,
                               std::size_t& characters) {
  if (countsTwoByteText(bytes, count, most, characters)) return count;
  const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t taken = 0, counted = 0;
  unsigned state = step::accept;
  // Well-formed text runs through the machine; the counts change without a branch.
  for (std::size_t at = 0; at < count && counted < most; ++at) {
    state = static_cast<unsigned>(step::table.words[text[at]] >> state) & step::width;
    std::size_t ends = state == step::accept;
    counted += ends;
    // A select that compilers keep as one: a branch here would be a coin toss.
    taken = (taken & (ends - 1)) | ((at + 1) & (0 - ends));
    if (state == step::broken) break;
  }
  // From an ill-formed byte, or a sequence that the end cuts short, one at a time.
  while (counted < most && taken < count) {
    taken += static_cast<std::size_t>(characterLength(bytes + taken, count - taken));
    ++counted;
  }
  characters = counted;
  return taken;
}

std::size_t lengthOfCharactersBeforeNul(const char* bytes, std::size_t count, std::size_t most,
                                        std::size_t& characters) {
  // No character takes more than 4 bytes, and none goes on past a NUL.
  if (count > 4 * most) count = 4 * most;
  return lengthOfCharacters(bytes, lengthBeforeNul(bytes, count), most, characters);
}

int wellFormedLength(const char* bytes, std::size_t count) {
  if (count == 0) return 0;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
  int length = announcedLength(at[0]);
  if (length <= 1) return length;
  if (count < static_cast<std::size_t>(length) || !fitsSecondByte(at[0], at[1])) return 0;
  for (int index = 2; index < length; ++index) {
    if (!isContinuation(at[index])) return 0;
  }
  return length;
}

std::uint32_t codePointOf(const char* bytes, int length) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes);
  static const unsigned char leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t code = at[0] & leadMask[length];
  for (int index = 1; index < length; ++index) code = (code << 6) | (at[index] & 0x3F);
  return code;
}

const char* findHighByte(const char* bytes, std::size_t count) {
  std::size_t at = 0;
  for (; count - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  for (; at < count; ++at) {
    if (static_cast<unsigned char>(bytes[at]) >= 0x80) return bytes + at;
  }
  return nullptr;
}

std::size_t putUtf8(char* into, std::uint32_t code) {
  if (code < 0x80) {
    into[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    into[0] = static_cast<char>(0xC0 | (code >> 6));
    into[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    into[0] = static_cast<char>(0xE0 | (code >> 12));
    into[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    into[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  into[0] = static_cast<char>(0xF0 | (code >> 18));
  into[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  into[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  into[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}
