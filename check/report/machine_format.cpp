// Owns the layout and the escaping of the machine-readable formats.
#include "machine_format.h"

#include <cstring>

#include "check/core/bytes.h"
#include "check/text/utf8.h"
#include "platform/system.h"

namespace {

constexpr std::size_t excerptCharacters = 60;

// How text is escaped where it stands: as it is, in JSON, in a `lines` line, in a
// GitHub command's message or in one of its properties.
enum class Escape { none, json, lines, githubData, githubProperty };
constexpr int escapeCount = 5;

// A control that a terminal or a CI log would act on: C0 but the tab, DEL, and C1.
bool actsOnTerminal(std::uint32_t code) {
  return (code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0x9F);
}

// The most bytes that one character takes written: "\u00xx".
constexpr std::size_t longestForm = 6;

std::size_t putHex(char* into, const char* lead, std::uint32_t code, const char* digits) {
  std::size_t length = 0;
  for (; *lead != '\0'; ++lead) into[length++] = *lead;
  into[length++] = digits[(code >> 4) & 0xF];
  into[length++] = digits[code & 0xF];
  return length;
}

// Writes a character as it stands in its place; returns its length.
std::size_t formOf(std::uint32_t code, Escape escape, char* into) {
  if (escape == Escape::json) {
    static const char shortForms[] = "btn\0fr";  // 0x08 to 0x0D, \v has none
    if (code == '"' || code == '\\') {
      into[0] = '\\';
      into[1] = static_cast<char>(code);
      return 2;
    }
    if (code >= 0x08 && code <= 0x0D && shortForms[code - 0x08] != '\0') {
      into[0] = '\\';
      into[1] = shortForms[code - 0x08];
      return 2;
    }
    if (code < 0x20) return putHex(into, "\\u00", code, "0123456789abcdef");
    return putUtf8(into, code);
  }
  bool github = escape == Escape::githubData || escape == Escape::githubProperty;
  bool property = escape == Escape::githubProperty;
  // Shown, not sent: an escape sequence in a list must not repaint the reader's screen.
  if ((github || escape == Escape::lines) && actsOnTerminal(code)) {
    return putHex(into, code < 0x80 ? "\\x" : "\\u00", code, "0123456789abcdef");
  }
  if (github &&
      (code == '%' || code == '\r' || code == '\n' || (property && (code == ':' || code == ',')))) {
    return putHex(into, "%", code, "0123456789ABCDEF");
  }
  return putUtf8(into, code);
}

// What each byte of a code page becomes, written in its place: laid out once per code
// page and place, so that a long text costs a copy a byte. In UTF-8 a byte above 0x7F
// has none (length 0), since it is only part of a character.
struct ByteForms {
  char form[256][8];
  std::uint8_t length[256];
};

// Every code page's forms in every place, laid out together on first use, which one
// thread does while the others wait.
struct ByteFormTables {
  ByteForms forms[encodingCount][escapeCount];
  ByteFormTables() {
    for (int page = 0; page < encodingCount; ++page) {
      for (int place = 0; place < escapeCount; ++place)
        layOut(static_cast<InputEncoding>(page), static_cast<Escape>(place), forms[page][place]);
    }
  }
  static void layOut(InputEncoding encoding, Escape escape, ByteForms& table) {
    for (int byte = 0; byte < 256; ++byte) {
      bool whole = encoding != InputEncoding::Utf8 || byte < 0x80;
      std::uint32_t code = codePointOfByte(static_cast<unsigned char>(byte), encoding);
      table.length[byte] =
          static_cast<std::uint8_t>(whole ? formOf(code, escape, table.form[byte]) : 0);
    }
  }
};

__attribute__((always_inline)) inline const ByteForms& formsOf(InputEncoding encoding,
                                                               Escape escape) {
  static const ByteFormTables tables;
  return tables.forms[static_cast<int>(encoding)][static_cast<int>(escape)];
}

// Writes each byte's form: a form's width of room for each byte must be there.
inline char* putForms(char* into, const ByteForms& forms, const char* bytes, std::size_t count) {
  constexpr std::size_t width = sizeof forms.form[0];
  auto put = [&forms, &into](char from) {
    unsigned char byte = static_cast<unsigned char>(from);
    std::memcpy(into, forms.form[byte], width);
    into += forms.length[byte];
  };
  // Four bytes a turn, so that the loop's own test is not a third of the work.
  std::size_t at = 0;
  for (; count - at >= 4; at += 4) {
    put(bytes[at]);
    put(bytes[at + 1]);
    put(bytes[at + 2]);
    put(bytes[at + 3]);
  }
  for (; at < count; ++at) put(bytes[at]);
  return into;
}

// Writes UTF-8 text straight into the output's buffer, escaped for its place.
class TextWriter {
 public:
  TextWriter(ReportOutput& out, Escape escape) : out_(out), escape_(escape) {}
  ~TextWriter() { out_.commit(at_); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void escapeAs(Escape escape) { escape_ = escape; }
  // Bytes of the program's own, written as they are; a literal's length is known.
  template <std::size_t size>
  void plain(const char (&text)[size]) {
    plain(text, size - 1);
  }
  void plain(const char* text, std::size_t count) {
    if (static_cast<std::size_t>(end_ - at_) >= count) {
      // Most are the short forms of a path or of the labels: no call for them.
      if (count <= 64) {
        copyShort(at_, text, count);
      } else {
        std::memcpy(at_, text, count);
      }
      at_ += count;
      return;
    }
    plainInPieces(text, count);
  }
  void plainInPieces(const char* text, std::size_t count) {
    while (count > 0) {
      makeRoom(1);
      std::size_t piece = static_cast<std::size_t>(end_ - at_);
      if (piece > count) piece = count;
      std::memcpy(at_, text, piece);
      at_ += piece;
      text += piece;
      count -= piece;
    }
  }
  void number(std::int64_t value) {
    makeRoom(24);
    at_ = formatNumber(at_, value, 0);
  }
  // A line number, stepped up from the last one.
  void number(NumberStepper& numbers, std::int64_t line) {
    makeRoom(24);
    at_ = numbers.put(at_, line, 0);
  }
  void lineEnd() { plain(platform::nativeLineEnd, platform::nativeLineEndLength); }
  // A character, escaped.
  void character(std::uint32_t code) {
    makeRoom(longestForm);
    at_ += formOf(code, escape_, at_);
  }
  // Bytes as they are, each escaped as a character of its own.
  void escapedBytes(const char* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
      unsigned char byte = static_cast<unsigned char>(bytes[at]);
      if (byte < 0x80) {
        character(byte);
      } else {
        makeRoom(1);
        *at_++ = static_cast<char>(byte);
      }
    }
  }
  // The bytes of a file's text in its code page, as characters. Inline, since the usual
  // text, a word in a code page, is a call's worth of work.
  __attribute__((always_inline)) void decoded(const char* bytes, std::size_t count,
                                              InputEncoding encoding) {
    // It goes in one run with no test of room.
    if (encoding != InputEncoding::Utf8 && count <= 64 &&
        static_cast<std::size_t>(end_ - at_) >= count * formWidth) {
      at_ = putForms(at_, formsOf(encoding, escape_), bytes, count);
      return;
    }
    decodedInRuns(formsOf(encoding, escape_), bytes, count, encoding == InputEncoding::Utf8);
  }

 private:
  static constexpr std::size_t room = 4096;
  static constexpr std::size_t formWidth = sizeof ByteForms::form[0];

  // Any text, in runs that each fit the room reserved for them.
  [[gnu::noinline]] void decodedInRuns(const ByteForms& forms, const char* bytes, std::size_t count,
                                       bool utf8);
  // The UTF-8 text from `at` up to `stop` into the reserved room; returns where it ended,
  // since a sequence may go on past `stop`, up to `count`.
  std::size_t decodedUtf8(const ByteForms& forms, const char* bytes, std::size_t at,
                          std::size_t stop, std::size_t count);

  void makeRoom(std::size_t count) {
    if (static_cast<std::size_t>(end_ - at_) >= count) return;
    out_.commit(at_);
    at_ = out_.reserve(room);
    end_ = at_ + room;
  }

  ReportOutput& out_;
  Escape escape_;
  // The room is taken at once, so that an entry's first pieces need not ask for it.
  char* at_ = out_.reserve(room);
  char* end_ = at_ + room;
};

void TextWriter::decodedInRuns(const ByteForms& forms, const char* bytes, std::size_t count,
                               bool utf8) {
  for (std::size_t at = 0; at < count;) {
    // Room for a run of bytes at once, each step writing at most one form's width.
    makeRoom(formWidth * 64);
    std::size_t run = static_cast<std::size_t>(end_ - at_) / formWidth;
    std::size_t stop = count - at < run ? count : at + run;
    if (utf8) {
      at = decodedUtf8(forms, bytes, at, stop, count);
    } else {
      at_ = putForms(at_, forms, bytes + at, stop - at);
      at = stop;
    }
  }
}

std::size_t TextWriter::decodedUtf8(const ByteForms& forms, const char* bytes, std::size_t at,
                                    std::size_t stop, std::size_t count) {
  // A well-formed sequence is written as it stands, but for a C1 control where the place
  // shows controls; an ill-formed byte is U+FFFD.
  bool showsControls = escape_ != Escape::json && escape_ != Escape::none;
  char* into = at_;
  while (at < stop) {
    unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (forms.length[byte] != 0) {
      std::memcpy(into, forms.form[byte], formWidth);
      into += forms.length[byte];
      ++at;
      continue;
    }
    // Two bytes, the most of what is not ASCII, are read here; longer ones out of line.
    unsigned char second = at + 1 < count ? static_cast<unsigned char>(bytes[at + 1]) : 0;
    if (byte >= 0xC2 && byte <= 0xDF && (second & 0xC0) == 0x80 &&
        !(showsControls && byte == 0xC2 && second < 0xA0)) {
      into[0] = static_cast<char>(byte);
      into[1] = static_cast<char>(second);
      into += 2;
      at += 2;
      continue;
    }
    int taken = wellFormedLength(bytes + at, count - at);
    if (taken == 0) {
      std::memcpy(into, "\xEF\xBF\xBD", 3);
      into += 3;
      ++at;
    } else if (showsControls && taken == 2 && actsOnTerminal(codePointOf(bytes + at, 2))) {
      into += formOf(codePointOf(bytes + at, 2), escape_, into);
      at += 2;
    } else {
      copyShort(into, bytes + at, static_cast<std::size_t>(taken));
      into += taken;
      at += static_cast<std::size_t>(taken);
    }
  }
  at_ = into;
  return at;
}

// The bytes of the excerpt: 60 bytes, or 60 characters of UTF-8, up to a NUL.
std::size_t excerptLength(const Chunk& chunk, InputEncoding encoding) {
  std::size_t limit = chunk.textLength;
  if (encoding != InputEncoding::Utf8) {
    if (limit > excerptCharacters) limit = excerptCharacters;
    return lengthBeforeNul(chunk.text, limit);
  }
  std::size_t characters;
  return lengthOfCharactersBeforeNul(chunk.text, limit, excerptCharacters, characters);
}

// A JSON string of bytes in a code page: each character escaped, each ill-formed
// UTF-8 byte U+FFFD.
void putJsonString(TextWriter& writer, const char* bytes, std::size_t count,
                   InputEncoding encoding) {
  writer.plain("\"");
  writer.escapeAs(Escape::json);
  writer.decoded(bytes, count, encoding);
  writer.escapeAs(Escape::none);
  writer.plain("\"");
}

// The form of a UTF-8 text, each character escaped for its place, into memory.
std::size_t formText(const char* text, Escape escape, char* into) {
  std::size_t length = 0;
  for (std::size_t at = 0, count = std::strlen(text); at < count;) {
    int taken;
    std::uint32_t code = characterAt(text + at, count - at, taken);
    length += formOf(code, escape, into + length);
    at += static_cast<std::size_t>(taken);
  }
  return length;
}

// A path as `lines` and GitHub show it: its bytes as they are, but its controls, a C1
// one in UTF-8 among them, escaped for the place.
std::size_t formShownPath(const char* path, Escape escape, char* into) {
  std::size_t length = 0;
  for (std::size_t at = 0, count = std::strlen(path); at < count;) {
    unsigned char byte = static_cast<unsigned char>(path[at]);
    int taken = byte < 0x80 ? 1 : wellFormedLength(path + at, count - at);
    std::uint32_t code = taken > 0 ? codePointOf(path + at, taken) : byte;
    if (byte < 0x80 || (taken == 2 && actsOnTerminal(code))) {
      length += formOf(code, escape, into + length);
    } else {
      if (taken == 0) taken = 1;
      std::memcpy(into + length, path + at, static_cast<std::size_t>(taken));
      length += static_cast<std::size_t>(taken);
    }
    at += static_cast<std::size_t>(taken);
  }
  return length;
}

// Bytes of the program's own, appended as they are.
std::size_t append(char* into, std::size_t length, const char* text) {
  std::size_t count = std::strlen(text);
  std::memcpy(into + length, text, count);
  return length + count;
}

// The labels of the held rules in table order, joined by ", ".
std::size_t joinLabels(RuleSet held, char* into) {
  std::size_t length = 0;
  for (bool first = true; held != 0; held &= held - 1, first = false) {
    if (!first) length = append(into, length, ", ");
    length = append(into, length, ruleTable[lowestBit(held)].label);
  }
  return length;
}

}  // namespace

void MachinePrinter::fileStarts(const char*, const char* path, InputEncoding encoding) {
  path_ = path;
  encoding_ = encoding;
  pathLength_ = formPath(path, pathForm_);
  leadLength_ = formLead(leadForm_);
  numbers_ = NumberStepper();
}

void MachinePrinter::prepareRules(RuleSet held) {
  if (rulesPrepared_ && held == preparedHeld_) return;
  rulesLength_ = formRules(held, rulesForm_);
  preparedHeld_ = held;
  rulesPrepared_ = true;
}

std::size_t MachinePrinter::failureWords(Failure failure, const char* reason, char* into,
                                         std::size_t capacity) {
  std::size_t length = 0;
  for (const char* part :
       {failureText(failure), reason != nullptr ? ": " : "", reason != nullptr ? reason : ""}) {
    std::size_t count = std::strlen(part);
    if (count > capacity - 1 - length) count = capacity - 1 - length;
    std::memcpy(into + length, part, count);
    length += count;
  }
  into[length] = '\0';
  return length;
}

std::size_t LinesPrinter::formPath(const char* path, char* into) const {
  return formShownPath(path, Escape::lines, into);
}

std::size_t LabelledLines::formLabels(RuleSet held, const char* before, char* into) {
  std::size_t length = append(into, 0, before);
  length += joinLabels(held, into + length);
  return append(into, length, ": ");
}

std::size_t LinesPrinter::formLead(char* into) const {
  std::memcpy(into, pathForm_, pathLength_);
  return append(into, pathLength_, ":");
}

std::size_t LinesPrinter::formRules(RuleSet held, char* into) const {
  return formLabels(held, ": ", into);
}

void LinesPrinter::entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts&) {
  prepareRules(held);
  TextWriter writer(out_, Escape::none);
  writer.plain(leadForm_, leadLength_);
  writer.number(numbers_, line);
  writer.plain(rulesForm_, rulesLength_);
  writer.escapeAs(Escape::lines);
  writer.decoded(chunk.text, excerptLength(chunk, encoding_), encoding_);
  writer.escapeAs(Escape::none);
  writer.lineEnd();
}

void LinesPrinter::failure(Failure failure, const char* reason) {
  char words[512];
  failureWords(failure, reason, words, sizeof words);
  notes_.error({path_, ": ", words});
}

std::size_t JsonPrinter::formPath(const char* path, char* into) const {
  into[0] = '"';
  std::size_t length = 1 + formText(path, Escape::json, into + 1);
  into[length] = '"';
  return length + 1;
}

std::size_t JsonPrinter::formRules(RuleSet held, char* into) const {
  std::size_t length = append(into, 0, ",\"rules\":\"");
  // The count check has no letter, so none is written for it.
  for (RuleSet rules = held; rules != 0; rules &= rules - 1) {
    char letter = ruleTable[lowestBit(rules)].letter;
    if (letter != 0) into[length++] = letter;
  }
  length = append(into, length, "\",\"labels\":[");
  for (RuleSet rules = held; rules != 0; rules &= rules - 1) {
    length = append(into, length, rules == held ? "\"" : ",\"");
    length = append(into, length, ruleTable[lowestBit(rules)].label);
    length = append(into, length, "\"");
  }
  return append(into, length, "],\"text\":\"");
}

std::size_t JsonPrinter::formLead(char* into) const {
  std::size_t length = append(into, 0, "{\"type\":\"entry\",\"path\":");
  std::memcpy(into + length, pathForm_, pathLength_);
  return append(into, length + pathLength_, ",\"line\":");
}

void JsonPrinter::entry(std::int64_t line, const Chunk& chunk, RuleSet held,
                        const EntryFacts& facts) {
  prepareRules(held);
  TextWriter writer(out_, Escape::none);
  writer.plain(leadForm_, leadLength_);
  writer.number(numbers_, line);
  // The rules' form opens the text's string.
  writer.plain(rulesForm_, rulesLength_);
  writer.escapeAs(Escape::json);
  writer.decoded(chunk.text, chunk.textLength, encoding_);
  writer.escapeAs(Escape::none);
  writer.plain("\"");
  if (facts.after != 0) {
    writer.plain(",\"after\":");
    writer.number(facts.after);
  }
  if (facts.first != 0) {
    writer.plain(",\"first\":");
    writer.number(facts.first);
  }
  if (facts.count >= 0) {
    writer.plain(",\"count\":");
    writer.number(facts.count);
  }
  if (facts.flag != nullptr) {
    writer.plain(",\"flag\":");
    putJsonString(writer, facts.flag, facts.flagLength, encoding_);
  }
  writer.plain("}");
  writer.lineEnd();
}

void JsonPrinter::notice(std::int64_t line, const char* message) {
  TextWriter writer(out_, Escape::none);
  writer.plain("{\"type\":\"notice\",\"path\":");
  writer.plain(pathForm_, pathLength_);
  writer.plain(",\"line\":");
  writer.number(line);
  writer.plain(",\"message\":");
  putJsonString(writer, message, std::strlen(message), InputEncoding::Utf8);
  writer.plain("}");
  writer.lineEnd();
}

void JsonPrinter::total(std::int64_t lines) {
  TextWriter writer(out_, Escape::none);
  writer.plain("{\"type\":\"total\",\"path\":");
  writer.plain(pathForm_, pathLength_);
  writer.plain(",\"lines\":");
  writer.number(lines);
  writer.plain("}");
  writer.lineEnd();
}

namespace {

// A line of JSON: {"type":TYPE,"path":PATH,"KEY":TEXT}, the path already in its form and
// the text UTF-8.
void putTextObject(ReportOutput& out, const char* type, const char* path, std::size_t pathLength,
                   const char* key, const char* text, std::size_t length) {
  TextWriter writer(out, Escape::none);
  writer.plain("{\"type\":\"");
  writer.plain(type, std::strlen(type));
  writer.plain("\",\"path\":");
  writer.plain(path, pathLength);
  writer.plain(",\"");
  writer.plain(key, std::strlen(key));
  writer.plain("\":");
  putJsonString(writer, text, length, InputEncoding::Utf8);
  writer.plain("}");
  writer.lineEnd();
}

}  // namespace

void JsonPrinter::failure(Failure failure, const char* reason) {
  char words[512];
  std::size_t length = failureWords(failure, reason, words, sizeof words);
  putTextObject(out_, "error", pathForm_, pathLength_, "message", words, length);
}

void JsonPrinter::searchFailure(const char* pattern, const char* message) {
  char path[formRoom];
  std::size_t length = formPath(pattern, path);
  putTextObject(out_, "error", path, length, "message", message, std::strlen(message));
}

void JsonPrinter::encodingChosen(InputEncoding encoding) {
  MachinePrinter::encodingChosen(encoding);
  const char* name = encodingName(encoding);
  putTextObject(out_, "encoding", pathForm_, pathLength_, "encoding", name, std::strlen(name));
}

void JsonPrinter::rewritten(const char* message) {
  putTextObject(out_, "notice", pathForm_, pathLength_, "message", message, std::strlen(message));
}

void LabelledLines::summary(const char* path, const RuleTally* rules, int count,
                            std::int64_t lines) {
  char form[formRoom];
  std::size_t length = path != nullptr ? formPath(path, form) : append(form, 0, summaryOfRun);
  TextWriter writer(out_, Escape::none);
  writer.plain("summary: ");
  writer.plain(form, length);
  writer.plain(": ");
  writer.number(lines);
  writer.plain(" line(s)");
  for (int index = 0; index < count; ++index) {
    if (index == 0) {
      writer.plain("; ");
    } else {
      writer.plain(", ");
    }
    const char* label = ruleTable[rules[index].rule].label;
    writer.plain(label, std::strlen(label));
    writer.plain(" ");
    writer.number(rules[index].lines);
  }
  writer.lineEnd();
}

void JsonPrinter::summary(const char* path, const RuleTally* rules, int count, std::int64_t lines) {
  char form[formRoom];
  std::size_t length = path != nullptr ? formPath(path, form) : append(form, 0, "null");
  TextWriter writer(out_, Escape::none);
  writer.plain("{\"type\":\"summary\",\"path\":");
  writer.plain(form, length);
  writer.plain(",\"rules\":{");
  for (int index = 0; index < count; ++index) {
    const RuleRow& row = ruleTable[rules[index].rule];
    // A check without a letter is named by its label.
    char letter[2] = {row.letter, '\0'};
    const char* name = row.letter != 0 ? letter : row.label;
    if (index > 0) writer.plain(",");
    writer.plain("\"");
    writer.plain(name, std::strlen(name));
    writer.plain("\":");
    writer.number(rules[index].lines);
  }
  writer.plain("},\"lines\":");
  writer.number(lines);
  writer.plain("}");
  writer.lineEnd();
}

std::size_t GithubPrinter::formPath(const char* path, char* into) const {
  return formShownPath(path, Escape::githubProperty, into);
}

std::size_t GithubPrinter::formLead(char* into) const {
  std::size_t length = append(into, 0, "::warning file=");
  std::memcpy(into + length, pathForm_, pathLength_);
  return append(into, length + pathLength_, ",line=");
}

std::size_t GithubPrinter::formRules(RuleSet held, char* into) const {
  return formLabels(held, "::", into);
}

void GithubPrinter::entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts&) {
  prepareRules(held);
  TextWriter writer(out_, Escape::none);
  writer.plain(leadForm_, leadLength_);
  writer.number(numbers_, line);
  writer.plain(rulesForm_, rulesLength_);
  writer.escapeAs(Escape::githubData);
  writer.decoded(chunk.text, excerptLength(chunk, encoding_), encoding_);
  writer.escapeAs(Escape::none);
  writer.lineEnd();
}

void GithubPrinter::failure(Failure failure, const char* reason) {
  char words[512];
  std::size_t length = failureWords(failure, reason, words, sizeof words);
  TextWriter writer(out_, Escape::none);
  writer.plain("::error file=");
  writer.plain(pathForm_, pathLength_);
  writer.plain("::");
  writer.escapeAs(Escape::githubData);
  writer.escapedBytes(words, length);
  writer.escapeAs(Escape::none);
  writer.lineEnd();
}

void GithubPrinter::searchFailure(const char*, const char* message) {
  TextWriter writer(out_, Escape::none);
  writer.plain("::error::");
  writer.escapeAs(Escape::githubData);
  writer.escapedBytes(message, std::strlen(message));
  writer.escapeAs(Escape::none);
  writer.lineEnd();
}
