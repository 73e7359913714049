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

// Writes UTF-8 text into the output a buffer at a time, escaped for its place.
class TextWriter {
 public:
  TextWriter(ReportOutput& out, Escape escape) : out_(out), escape_(escape) {}
  ~TextWriter() { flush(); }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void escapeAs(Escape escape) { escape_ = escape; }
  // Bytes of the program's own, written as they are.
  void plain(const char* text) {
    for (; *text != '\0'; ++text) put(*text);
  }
  void number(std::int64_t value) {
    char digits[24];
    char* end = formatNumber(digits, value, 0);
    for (char* at = digits; at < end; ++at) put(*at);
  }
  void lineEnd() { plain(platform::nativeLineEnd); }
  // A character, escaped.
  void character(std::uint32_t code);
  // Bytes as they are, each escaped as a character of its own.
  void escapedBytes(const char* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
      unsigned char byte = static_cast<unsigned char>(bytes[at]);
      if (byte < 0x80) {
        character(byte);
      } else {
        put(static_cast<char>(byte));
      }
    }
  }
  // The bytes of a file's text in its code page, as characters.
  void decoded(const char* bytes, std::size_t count, InputEncoding encoding);

 private:
  void put(char byte) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = byte;
  }
  void putUtf8(std::uint32_t code);
  void putEscape(const char* lead, std::uint32_t code, const char* digits, int width);
  void flush() {
    if (used_ > 0) out_.bytes(buffer_, used_);
    used_ = 0;
  }

  ReportOutput& out_;
  Escape escape_;
  std::size_t used_ = 0;
  char buffer_[4096];
};

void TextWriter::character(std::uint32_t code) {
  if (escape_ == Escape::json) {
    static const char shortForms[] = "btn\0fr";  // 0x08 to 0x0D, \v has none
    if (code == '"' || code == '\\') {
      put('\\');
      put(static_cast<char>(code));
    } else if (code >= 0x08 && code <= 0x0D && shortForms[code - 0x08] != '\0') {
      put('\\');
      put(shortForms[code - 0x08]);
    } else if (code < 0x20) {
      putEscape("\\u00", code, "0123456789abcdef", 2);
    } else {
      putUtf8(code);
    }
    return;
  }
  bool github = escape_ == Escape::githubData || escape_ == Escape::githubProperty;
  bool property = escape_ == Escape::githubProperty;
  if (github &&
      (code == '%' || code == '\r' || code == '\n' || (property && (code == ':' || code == ',')))) {
    putEscape("%", code, "0123456789ABCDEF", 2);
  } else {
    putUtf8(code);
  }
}

void TextWriter::putEscape(const char* lead, std::uint32_t code, const char* digits, int width) {
  for (; *lead != '\0'; ++lead) put(*lead);
  for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) put(digits[(code >> shift) & 0xF]);
}

void TextWriter::putUtf8(std::uint32_t code) {
  if (code < 0x80) {
    put(static_cast<char>(code));
  } else if (code < 0x800) {
    put(static_cast<char>(0xC0 | (code >> 6)));
    put(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    put(static_cast<char>(0xE0 | (code >> 12)));
    put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | (code >> 18)));
    put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void TextWriter::decoded(const char* bytes, std::size_t count, InputEncoding encoding) {
  for (std::size_t at = 0; at < count;) {
    unsigned char byte = static_cast<unsigned char>(bytes[at]);
    if (encoding != InputEncoding::Utf8 || byte < 0x80) {
      character(codePointOfByte(byte, encoding));
      ++at;
      continue;
    }
    int length;
    character(characterAt(bytes + at, count - at, length));
    at += static_cast<std::size_t>(length);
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
