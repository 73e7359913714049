#include "byte_scan.h"

std::size_t countByte(const char* bytes, std::size_t count, char byte) {
  std::size_t found = 0;
  std::size_t index = 0;
#ifdef QUIBRA_SSE2
  // Byte-wide tallies overflow after 255 rounds, so they are summed up every 255 rounds.
  const __m128i wanted = _mm_set1_epi8(byte);
  const __m128i zero = _mm_setzero_si128();
  while (count - index >= 16) {
    std::size_t rounds = (count - index) / 16;
    if (rounds > 255) rounds = 255;
    __m128i tallies = zero;
    for (std::size_t round = 0; round < rounds; ++round, index += 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index));
      tallies = _mm_sub_epi8(tallies, _mm_cmpeq_epi8(chunk, wanted));
    }
    __m128i sums = _mm_sad_epu8(tallies, zero);
    found += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; index < count; ++index) found += bytes[index] == byte;
  return found;
}
