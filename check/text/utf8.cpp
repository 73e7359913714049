// Owns the well-formedness of UTF-8 sequences.
#include "utf8.h"

#include <cstring>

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

}  // namespace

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
