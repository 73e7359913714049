// Owns the layout and the escaping of the machine-readable formats.
#include "machine_format.h"

#include <cstring>

#include "../platform/system.h"
#include "bytes.h"
#include "utf8.h"

namespace {

constexpr std::size_t excerptCharacters = 60;

// How text is escaped where it stands.
enum class Escape { none, json, githubData, githubProperty };
constexpr int escapeCount = 4;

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

const ByteForms& formsOf(InputEncoding encoding, Escape escape) {
  static ByteForms forms[encodingCount][escapeCount];
  static bool laidOut[encodingCount][escapeCount] = {};
  int page = static_cast<int>(encoding), place = static_cast<int>(escape);
  ByteForms& table = forms[page][place];
  if (!laidOut[page][place]) {
    for (int byte = 0; byte < 256; ++byte) {
      bool whole = encoding != InputEncoding::Utf8 || byte < 0x80;
      std::uint32_t code = codePointOfByte(static_cast<unsigned char>(byte), encoding);
      table.length[byte] =
          static_cast<std::uint8_t>(whole ? formOf(code, escape, table.form[byte]) : 0);
    }
    laidOut[page][place] = true;
  }
  return table;
}

// Writes UTF-8 text straight into the output's buffer, escaped for its place.
class TextWriter {
 public:
  TextWriter(ReportOutput& out, Escape escape) : out_(out), escape_(escape) {}
  ~TextWriter() { out_.commit(at_); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void escapeAs(Escape escape) { escape_ = escape; }
  // Bytes of the program's own, written as they are.
  void plain(const char* text) { plain(text, std::strlen(text)); }
  void plain(const char* text, std::size_t count) {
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
  void lineEnd() { plain(platform::nativeLineEnd); }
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
  // The bytes of a file's text in its code page, as characters.
  void decoded(const char* bytes, std::size_t count, InputEncoding encoding);

 private:
  static constexpr std::size_t room = 4096;

  void makeRoom(std::size_t count) {
    if (static_cast<std::size_t>(end_ - at_) >= count) return;
    out_.commit(at_);
    at_ = out_.reserve(room);
    end_ = at_ + room;
  }

  ReportOutput& out_;
  Escape escape_;
  char* at_ = out_.reserve(0);
  char* end_ = at_;
};

void TextWriter::decoded(const char* bytes, std::size_t count, InputEncoding encoding) {
  const ByteForms& forms = formsOf(encoding, escape_);
  constexpr std::size_t formWidth = sizeof forms.form[0];
  for (std::size_t at = 0; at < count;) {
    // Room for a run of bytes at once, each form copied whole and taken up to its length.
    makeRoom(formWidth * 64);
    std::size_t run = static_cast<std::size_t>(end_ - at_) / formWidth;
    std::size_t stop = count - at < run ? count : at + run;
    // A local pointer: stores through it could change at_, which the loop would reload.
    char* into = at_;
    while (at < stop) {
      unsigned char byte = static_cast<unsigned char>(bytes[at]);
      std::size_t length = forms.length[byte];
      if (length == 0) break;  // a UTF-8 sequence, read whole below
      std::memcpy(into, forms.form[byte], formWidth);
      into += length;
      ++at;
    }
    at_ = into;
    if (at < stop) {
      int taken;
      character(characterAt(bytes + at, count - at, taken));
      at += static_cast<std::size_t>(taken);
    }
  }
}

// The bytes of the excerpt: 60 bytes, or 60 characters of UTF-8, up to a NUL.
std::size_t excerptLength(const Chunk& chunk, InputEncoding encoding) {
  std::size_t limit = chunk.textLength;
  if (encoding != InputEncoding::Utf8) {
    if (limit > excerptCharacters) limit = excerptCharacters;
    return lengthBeforeNul(chunk.text, limit);
  }
  std::size_t at = 0;
  for (std::size_t characters = 0;
       characters < excerptCharacters && at < limit && chunk.text[at] != '\0'; ++characters) {
    at += static_cast<std::size_t>(characterLength(chunk.text + at, limit - at));
  }
  return at;
}

// The labels of the held rules in table order, joined by ", ".
void putLabels(TextWriter& writer, RuleSet held) {
  for (bool first = true; held != 0; held &= held - 1, first = false) {
    if (!first) writer.plain(", ");
    writer.plain(ruleTable[lowestBit(held)].label);
  }
}

// A path as JSON reads it: its bytes as UTF-8, each ill-formed one U+FFFD.
void putJsonString(TextWriter& writer, const char* bytes, std::size_t count,
                   InputEncoding encoding) {
  writer.plain("\"");
  writer.escapeAs(Escape::json);
  writer.decoded(bytes, count, encoding);
  writer.escapeAs(Escape::none);
  writer.plain("\"");
}

void putJsonPath(TextWriter& writer, const char* path) {
  putJsonString(writer, path, std::strlen(path), InputEncoding::Utf8);
}

void printJsonEntry(TextWriter& writer, const MachineEntry& entry) {
  writer.plain("{\"type\":\"entry\",\"path\":");
  putJsonPath(writer, entry.path);
  writer.plain(",\"line\":");
  writer.number(entry.line);
  writer.plain(",\"rules\":\"");
  // The count check has no letter, so none is written for it.
  for (RuleSet held = entry.held; held != 0; held &= held - 1) {
    char letter[2] = {ruleTable[lowestBit(held)].letter, '\0'};
    writer.plain(letter);
  }
  writer.plain("\",\"labels\":[");
  for (RuleSet held = entry.held; held != 0; held &= held - 1) {
    writer.plain(held == entry.held ? "\"" : ",\"");
    writer.plain(ruleTable[lowestBit(held)].label);
    writer.plain("\"");
  }
  writer.plain("],\"text\":");
  putJsonString(writer, entry.chunk.text, entry.chunk.textLength, entry.encoding);
  if (entry.first != 0) {
    writer.plain(",\"first\":");
    writer.number(entry.first);
  }
  if (entry.count >= 0) {
    writer.plain(",\"count\":");
    writer.number(entry.count);
  }
  writer.plain("}");
}

}  // namespace

bool formatNamed(const char* name, ReportFormat& format) {
  static const struct {
    const char* name;
    ReportFormat format;
  } names[] = {{"report", ReportFormat::report},
               {"lines", ReportFormat::lines},
               {"json", ReportFormat::json},
               {"github", ReportFormat::github}};
  for (const auto& known : names) {
    if (std::strcmp(name, known.name) == 0) {
      format = known.format;
      return true;
    }
  }
  return false;
}

void printMachineEntry(ReportOutput& out, ReportFormat format, const MachineEntry& entry) {
  TextWriter writer(out, Escape::none);
  if (format == ReportFormat::json) {
    printJsonEntry(writer, entry);
    writer.lineEnd();
    return;
  }
  if (format == ReportFormat::github) {
    writer.plain("::warning file=");
    writer.escapeAs(Escape::githubProperty);
    writer.escapedBytes(entry.path, std::strlen(entry.path));
    writer.escapeAs(Escape::none);
    writer.plain(",line=");
    writer.number(entry.line);
    writer.plain("::");
  } else {
    writer.plain(entry.path);
    writer.plain(":");
    writer.number(entry.line);
    writer.plain(": ");
  }
  putLabels(writer, entry.held);
  writer.plain(": ");
  writer.escapeAs(format == ReportFormat::github ? Escape::githubData : Escape::none);
  writer.decoded(entry.chunk.text, excerptLength(entry.chunk, entry.encoding), entry.encoding);
  writer.escapeAs(Escape::none);
  writer.lineEnd();
}

void printMachineTotal(ReportOutput& out, ReportFormat format, const char* path,
                       std::int64_t lines) {
  if (format != ReportFormat::json) return;
  TextWriter writer(out, Escape::none);
  writer.plain("{\"type\":\"total\",\"path\":");
  putJsonPath(writer, path);
  writer.plain(",\"lines\":");
  writer.number(lines);
  writer.plain("}");
  writer.lineEnd();
}

void printMachineNotice(ReportOutput& out, ReportFormat format, const char* path,
                        std::int64_t line, const char* message) {
  if (format != ReportFormat::json) return;
  TextWriter writer(out, Escape::none);
  writer.plain("{\"type\":\"notice\",\"path\":");
  putJsonPath(writer, path);
  writer.plain(",\"line\":");
  writer.number(line);
  writer.plain(",\"message\":");
  putJsonString(writer, message, std::strlen(message), InputEncoding::Utf8);
  writer.plain("}");
  writer.lineEnd();
}

void printMachineError(ReportOutput& out, ReportFormat format, const char* path,
                       const char* message) {
  if (format != ReportFormat::json && format != ReportFormat::github) return;
  TextWriter writer(out, Escape::none);
  if (format == ReportFormat::json) {
    writer.plain("{\"type\":\"error\",\"path\":");
    putJsonPath(writer, path);
    writer.plain(",\"message\":");
    putJsonString(writer, message, std::strlen(message), InputEncoding::Utf8);
    writer.plain("}");
  } else if (format == ReportFormat::github) {
    writer.plain("::error file=");
    writer.escapeAs(Escape::githubProperty);
    writer.escapedBytes(path, std::strlen(path));
    writer.plain("::");
    writer.escapeAs(Escape::githubData);
    writer.escapedBytes(message, std::strlen(message));
  }
  writer.lineEnd();
}
