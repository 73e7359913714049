// The faults of a .dic entry against its .aff, as hunspell and nuspell read them: a flag
// that the .aff defines nowhere or that its FLAG kind cannot spell, and a morphological
// field that is none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "affix_file.h"

// Where an entry's flags and fields are: the flags from the word's unescaped "/" up to a
// tab, or a blank before a field (two characters and a colon); the fields after.
struct EntryParts {
  bool hasSlash;
  std::size_t flagsAt, flagsEnd;  // the flags' bytes, empty without a slash
  std::size_t fieldsAt;           // where the fields begin
};
EntryParts entryPartsOf(const char* text, std::size_t length, std::size_t word);

// A span of an entry's bytes.
struct EntrySpan {
  std::size_t at, length;
};

// Where flags are one byte each or numbers, and no AF table names them: the bytes that
// make an entry's flags bad when they stand among them. Those the .aff does not define,
// or under FLAG num all but the digits and the comma; the CR, which no .aff can define,
// and the blank, which is one of them unless a field follows it; not the LF and the tab,
// which end them.
void findBytesOutsideFlags(const AffixFlags& affix, FlagKind kind, bool (&outside)[256]);

// hunspell's codes of morphological fields as classes of their letters: two lower-case
// letters are a code when the entries of the first in `firsts` and of the second in
// `seconds` share a bit. Each table is by the letter's high nibble, 6 or 7, and its low
// nibble.
void findFieldCodeClasses(std::uint8_t (&firsts)[2][16], std::uint8_t (&seconds)[2][16]);

// The first of the entry's flags that is bad: malformed for `kind`, an AF alias outside
// the table, defined nowhere; the empty span after a slash with no flags. False when
// every flag is good.
bool findBadFlag(const char* text, const EntryParts& parts, FlagKind kind, const AffixFlags& affix,
                 EntrySpan& bad);
// The first of the entry's fields that is no field: not two lower-case letters, a colon
// and a value, or a code that hunspell does not know; or an AM alias outside the table.
bool findBadField(const char* text, std::size_t length, const EntryParts& parts,
                  const AffixFlags& affix, EntrySpan& bad);
