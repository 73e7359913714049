// A .dic line as hunspell reads it: the count, the word's end, and what makes two
// entries the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "check/hunspell/affix_file.h"
#include "check/hunspell/dictionary_entry.h"
#include "check/hunspell/entry_faults.h"
#include "memory_source.h"

namespace {

// Only digits may stand before the blank, the tab or the end, though a byte order mark ahead of
// them is skipped. An empty line, a leading blank and a number too large for 64 bits give -1,
// which keeps them apart from a count of 0.
TEST(DictionaryEntry, TheCountIsTheNumberBeforeABlankTabOrTheEnd) {
  // The literal with the byte order mark is split because a hex escape takes in each hex digit
  // that follows: "\xBF42" would be one escape.
  const struct {
    const char* line;
    std::int64_t count;
  } cases[] = {{"146269", 146269},
               {"170812\t1", 170812},
               {"160502 # Produced By", 160502},
               {"\xEF\xBB\xBF"
                "42",
                42},
               {"", -1},
               {"12a", -1},
               {" 12", -1},
               {"x", -1},
               {"99999999999999999999999", -1}};
  for (const auto& one : cases)
    EXPECT_EQ(countOnLine(one.line, std::strlen(one.line)), one.count) << one.line;
}

// A slash ends the word unless it is the line's first byte or follows a backslash. A blank ends it
// only before a field such as "po:" or "st:", so "a b" stays one word while "a st:" ends after
// "a".
TEST(DictionaryEntry, TheWordEndsAtAFlagATabOrAField) {
  const struct {
    const char* line;
    const char* word;
  } cases[] = {{"abide/GSD", "abide"},
               {"/etc", "/etc"},
               {"and\\/or/X", "and\\/or"},
               {"word\tst:x", "word"},
               {"New York po:noun", "New York"},
               {"a b", "a b"},
               {"a st:", "a"},
               {"plain", "plain"}};
  for (const auto& one : cases)
    EXPECT_EQ(std::string(one.line, wordLengthOf(one.line, std::strlen(one.line))), one.word);
}

// Takes the steps that entryKeyOf needs in their order: buffers sized from the line's length, then
// the word's length, then the key. entryKeyOf returns how many bytes it wrote, and the string
// takes just those, so two keys can be compared with ==. Whether a flag number was bad is not
// looked at here.
std::string keyOf(const char* line, FlagKind flags) {
  std::size_t length = std::strlen(line);
  std::vector<char> key(keyCapacity(length));
  std::vector<std::uint32_t> units(unitCapacity(length));
  bool badNumber = false;
  std::size_t word = wordLengthOf(line, length);
  return std::string(key.data(),
                     entryKeyOf(line, length, word, flags, key.data(), units.data(), badNumber));
}

// Flags are compared as units of their kind, not as bytes. With two-byte flags "AaBb" and "BbAa"
// both hold Aa and Bb, but "aABb" holds aA and Bb. Numbers are compared by value, so "20,01"
// equals "1,20". An empty flag list after the slash counts as no flags.
TEST(DictionaryEntry, EntriesAreTheSameWhateverTheOrderOfFlagsAndFields) {
  const struct {
    const char* a;
    const char* b;
    FlagKind flags;
    bool same;
  } cases[] = {
      {"abide/~4GSD", "abide/~4SGD", FlagKind::oneByte, true},
      {"abide/GSD", "abide/GS", FlagKind::oneByte, false},
      {"x/AaBb", "x/BbAa", FlagKind::twoBytes, true},
      {"x/AaBb", "x/aABb", FlagKind::twoBytes, false},
      {"x/1,20", "x/20,01", FlagKind::number, true},
      {"x/1,2", "x/12", FlagKind::number, false},
      {"x/ÄБ", "x/БÄ", FlagKind::utf8Character, true},
      {"mot/A po:nom is:pl", "mot/A is:pl po:nom", FlagKind::oneByte, true},
      {"mot/A po:nom", "mot/A po:adj", FlagKind::oneByte, false},
      {"mot po:nom", "mot/A po:nom", FlagKind::oneByte, false},
      {"a/", "a", FlagKind::oneByte, true},
  };
  for (const auto& one : cases)
    EXPECT_EQ(keyOf(one.a, one.flags) == keyOf(one.b, one.flags), one.same)
        << one.a << " " << one.b;
}

// An entry that says it is its own key is: its key is its text.
TEST(DictionaryEntry, AnEntryThatIsItsOwnKeyWritesItselfAsItsKey) {
  // Flags must already stand in ascending order without repeats: DGS qualifies, GSD and DD do not.
  // The cases with a field, with numeric flags or with a bare slash are answered with false too.
  const struct {
    const char* line;
    FlagKind flags;
    bool own;
  } cases[] = {{"plain", FlagKind::oneByte, true},      {"abide/DGS", FlagKind::oneByte, true},
               {"abide/GSD", FlagKind::oneByte, false}, {"abide/DD", FlagKind::oneByte, false},
               {"x/AaBb", FlagKind::twoBytes, true},    {"x/BbAa", FlagKind::twoBytes, false},
               {"x/Aa b", FlagKind::twoBytes, false},   {"x/A po:n", FlagKind::oneByte, false},
               {"x/12", FlagKind::number, false},       {"x/", FlagKind::oneByte, false}};
  for (const auto& one : cases) {
    std::size_t length = std::strlen(one.line);
    EXPECT_EQ(isOwnKey(one.line, length, wordLengthOf(one.line, length), one.flags), one.own)
        << one.line;
    // Only a true answer makes a promise about the key, so the lines answered with false are not
    // compared with theirs.
    if (one.own) {
      EXPECT_EQ(keyOf(one.line, one.flags), one.line);
    }
  }
}

// An endless stream of one byte, as a device or a FIFO that a .aff links to gives.
class EndlessSource : public ByteSource {
 public:
  explicit EndlessSource(char byte) : byte_(byte) {}
  // Fills the whole buffer and never returns 0, so a reader that waits for the end of the input
  // would not come back; it has to stop by its own rules.
  long read(char* into, std::size_t capacity) override {
    std::memset(into, byte_, capacity);
    given += static_cast<long long>(capacity);
    return static_cast<long>(capacity);
  }
  int errorNumber() const override { return 0; }
  // Total of the bytes handed out, by which the test sees where the reader stopped.
  long long given = 0;

 private:
  char byte_;
};

TEST(AffixFile, ReadingStopsAtTheFirstNulAndAtASizeNoAffixFileReaches) {
  EndlessSource zeros('\0');
  AffixFacts nul = readAffixFacts(zeros);
  EXPECT_TRUE(nul.holdsNul);
  // The very first byte is a NUL, so no more than 4096 bytes may be asked for in all.
  EXPECT_LE(zeros.given, 4096);

  EndlessSource letters('a');
  AffixFacts endless = readAffixFacts(letters);
  EXPECT_TRUE(endless.tooLarge);
  EXPECT_FALSE(endless.holdsNul);
  // The size is noticed only after a read, hence the room for 4096 bytes beyond the limit.
  EXPECT_LE(letters.given, AffixFacts::largestSize + 4096);
}

// A line that a read ends in is taken whole, one that a read cuts a byte at a time:
// both ways read the same facts, whatever the reads' sizes.
TEST(AffixFile, ReadsTheSameFactsWhereverTheReadsCutTheLines) {
  const std::string long300(300, 'w');
  const std::string texts[] = {
      "SET UTF-8\nFLAG long\nSFX Aa Y 1\nSFX Aa 0 s .\nKEEPCASE Kk\r\nAF 2\nAF Aa\nAF Bb\n",
      "\xEF\xBB\xBFSETX ISO8859-1 more\nFLAGS num\nSFX 12 Y 0\n  PFX 3 N 0\nCOMPOUNDRULE 2\n"
      "COMPOUNDRULE (1)(7)*\nCOMPOUNDRULE (9)?\nAM 1\nAM po:x\nSET UTF-8\nFLAG long\n",
      "# a name too long\nSET " + long300 + "\n",
      "\xEF\xBBSET " + long300 + "\nSFX " + long300 + " Y 1\nNOSUGGEST \tZ\r\rFLAG UTF-8\n",
      "\nSFX A Y 1\nSET  KOI8-R\nSFX B\tY 1\nSFX C Y 1\x00\nSFX D Y 1\n",
      "SFX x Y 1\nSET"};
  // Reads one text with the given sizes of reads; the call with an empty list gives the facts that
  // the others are held against.
  auto facts = [](const std::string& text, std::vector<std::size_t> pieces) {
    MemorySource source(text, std::move(pieces));
    return readAffixFacts(source);
  };
  for (const std::string& text : texts) {
    AffixFacts whole = facts(text, {});
    // Reads of one byte cut the text between all its bytes, while the last size puts a cut just
    // past the middle: for the 13 bytes of the last text it is 7. The + 1 keeps that size above
    // zero.
    for (std::vector<std::size_t> pieces :
         {std::vector<std::size_t>{1}, {7}, {2, 13}, {text.size() / 2 + 1}}) {
      AffixFacts cut = facts(text, pieces);
      std::string shown = text.substr(0, 20) + ", reads of " + std::to_string(pieces[0]);
      EXPECT_EQ(cut.hasSet, whole.hasSet) << shown;
      EXPECT_STREQ(cut.setName, whole.setName) << shown;
      EXPECT_EQ(cut.setNameCut, whole.setNameCut) << shown;
      EXPECT_EQ(cut.flags, whole.flags) << shown;
      EXPECT_EQ(cut.holdsNul, whole.holdsNul) << shown;
      EXPECT_EQ(cut.defined.defined, whole.defined.defined) << shown;
      EXPECT_EQ(cut.defined.flagAliases, whole.defined.flagAliases) << shown;
      EXPECT_EQ(cut.defined.fieldAliases, whole.defined.fieldAliases) << shown;
    }
  }
  // And what they read is hunspell's reading.
  AffixFacts first = facts(texts[0], {});
  EXPECT_STREQ(first.setName, "UTF-8");
  EXPECT_EQ(first.flags, FlagKind::twoBytes);
  EXPECT_EQ(first.defined.flagAliases, 2);
  AffixFacts marked = facts(texts[1], {});
  // The first SET and the first FLAG win over the later "SET UTF-8" and "FLAG long". Keywords
  // count by how they begin, so SETX and FLAGS are taken, and the name ends at the blank before
  // "more".
  EXPECT_STREQ(marked.setName, "ISO8859-1");
  EXPECT_EQ(marked.flags, FlagKind::number);
  // 12 comes from SFX, 3 from the indented PFX, and 1, 7 and 9 from the compound rules. The 2 in
  // "COMPOUNDRULE 2" is the number of rules and must not appear as a flag. The list is in
  // ascending order.
  EXPECT_EQ(marked.defined.defined, (std::vector<std::uint32_t>{1, 3, 7, 9, 12}));
}

TEST(AffixFile, SetNamesHunspellSpells) {
  const struct {
    const char* name;
    bool known;
    InputEncoding encoding;
  } cases[] = {{"UTF-8", true, InputEncoding::Utf8},
               {"ISO8859-1", true, InputEncoding::Iso8859_1},
               {"ISO8859-13", true, InputEncoding::Iso8859_13},
               {"microsoft-cp1251", true, InputEncoding::Windows1251},
               {"TIS620-2533", true, InputEncoding::Iso8859_11},
               {"KOI8-U", true, InputEncoding::Koi8U},
               {"ISCII-DEVANAGARI", false, InputEncoding::Utf8},
               {"ISO8859-", false, InputEncoding::Utf8}};
  for (const auto& one : cases) {
    InputEncoding encoding = InputEncoding::Utf8;
    EXPECT_EQ(encodingOfSet(one.name, encoding), one.known) << one.name;
    // For an unknown name only the return value counts; what the encoding then holds is left open.
    if (one.known) {
      EXPECT_EQ(encoding, one.encoding) << one.name;
    }
  }
}

// The flags run from the word's slash to a tab or to a blank before a field, as hunspell
// reads them; a blank among them stays one of them.
TEST(EntryFaults, FlagsEndAtATabOrABlankBeforeAField) {
  const struct {
    const char* line;
    const char* flags;
    const char* fields;
  } cases[] = {{"abide/GSD", "GSD", ""},
               {"main/Aa po:noun", "Aa", " po:noun"},
               {"x/AB\tst:y", "AB", "\tst:y"},
               {"buena/B tarde/B", "B tarde/B", ""},
               {"New York po:noun", "", " po:noun"},
               {"and\\/or/X", "X", ""},
               {"slash/", "", ""},
               {"word\tfree text", "", "\tfree text"}};
  for (const auto& one : cases) {
    std::size_t length = std::strlen(one.line);
    EntryParts parts = entryPartsOf(one.line, length, wordLengthOf(one.line, length));
    // The parts are offsets from the start of the line. Without flags both ends are equal, which
    // gives an empty string here.
    EXPECT_EQ(std::string(one.line + parts.flagsAt, parts.flagsEnd - parts.flagsAt), one.flags)
        << one.line;
    // The fields run to the end of the line and keep the blank or tab that leads them.
    EXPECT_EQ(std::string(one.line + parts.fieldsAt), one.fields) << one.line;
  }
}

}  // namespace
