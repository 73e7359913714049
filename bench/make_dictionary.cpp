// Writes a test dictionary that looks like a real one, the same bytes for the same seed:
// mostly Russian words in Windows-1251, some English, about 2% with a capital first
// letter, a few leading blanks, "@" markers and CR LF lines, and a handful of lines
// longer than 64 KB. With "distinct" after the seed, every line is different: short
// Russian words with the line's number spelled in letters after them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// splitmix64: small, fast, and the same sequence on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from 0 to limit - 1.
  unsigned below(unsigned limit) { return static_cast<unsigned>(next() % limit); }
  bool chance(unsigned perMillion) { return below(1000000) < perMillion; }

 private:
  std::uint64_t state_;
};

unsigned entryLength(Random& random) {
  // Mostly short words, now and then a phrase of up to 30 bytes.
  return random.chance(60000) ? 21 + random.below(10) : 3 + random.below(15);
}

void appendWord(std::string& line, Random& random, unsigned length) {
  bool english = random.chance(80000);
  std::size_t first = line.size();
  for (unsigned index = 0; index < length; ++index) {
    unsigned char letter = english ? static_cast<unsigned char>('a' + random.below(26))
                                   : static_cast<unsigned char>(0xE0 + random.below(32));
    line.push_back(static_cast<char>(letter));
  }
  // Capitals sit 0x20 below the small letters in ASCII and in Windows-1251 alike.
  if (random.chance(20000)) line[first] = static_cast<char>(line[first] - 0x20);
}

std::string makeLine(Random& random) {
  std::string line;
  if (random.chance(1000)) line.push_back(' ');
  appendWord(line, random, entryLength(random));
  if (random.chance(2000)) line.insert(line.size() / 2, random.chance(300000) ? "@#$" : "@");
  return line;
}

// A word no other line has: random letters, then the number in letters of base 32.
std::string distinctLine(Random& random, unsigned long number) {
  std::string line;
  appendWord(line, random, 2 + random.below(8));
  do {
    line.push_back(static_cast<char>(0xE0 + number % 32));
    number /= 32;
  } while (number != 0);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_dictionary FILE [LINES] [SEED] [distinct]\n");
    return 2;
  }
  unsigned long lines = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50000000ul;
  Random random(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261222ull);
  bool distinct = argc > 4 && std::string(argv[4]) == "distinct";
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  for (unsigned long number = 0; number < lines; ++number) {
    if (distinct) {
      std::string line = distinctLine(random, number) + "\n";
      std::fwrite(line.data(), 1, line.size(), out);
      continue;
    }
    std::string line = makeLine(random);
    // A handful of lines over 64 KB, spread over the file.
    if (number % (lines / 5 + 1) == lines / 10) line.append(70000 + random.below(200000), 'x');
    line += random.chance(30000) ? "\r\n" : "\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
