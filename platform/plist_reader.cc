#include "platform/plist_reader.h"

#include <fstream>

namespace qvr::platform {
namespace {

// A settings file is a few hundred bytes; anything this large is not one.
constexpr std::size_t kMaxPlistBytes = 4u << 20;

struct Tag {
  std::string name;
  bool closing = false;      // </name>
  bool selfClosing = false;  // <name/>
};

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Appends the UTF-8 form of a character reference; false for a code point
// XML does not allow.
bool appendUtf8(std::string& out, uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

// A forward-only scanner over the document. Nested containers are skipped
// with an explicit stack, so hostile nesting costs memory in proportion to
// the input, never call depth.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }

  // Steps over white space, comments, processing instructions and the
  // document type declaration; false when one of them is unterminated.
  bool skipMisc() {
    for (;;) {
      while (!atEnd() && isSpace(text_[pos_])) ++pos_;
      if (startsWith("<?")) {
        if (!skipPast("?>")) return false;
      } else if (startsWith("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (startsWith("<!DOCTYPE")) {
        if (!skipDoctype()) return false;
      } else {
        return true;
      }
    }
  }

  // Steps over white space and comments between elements; false when other
  // text stands there or a comment is unterminated.
  bool skipBetweenElements() {
    for (;;) {
      while (!atEnd() && isSpace(text_[pos_])) ++pos_;
      if (!startsWith("<!--")) return !atEnd() && text_[pos_] == '<';
      if (!skipPast("-->")) return false;
    }
  }

  // Reads the tag at the current position; attributes are stepped over.
  bool readTag(Tag& tag) {
    if (atEnd() || text_[pos_] != '<') return false;
    ++pos_;
    tag = Tag{};
    if (!atEnd() && text_[pos_] == '/') {
      tag.closing = true;
      ++pos_;
    }
    const std::size_t nameStart = pos_;
    while (!atEnd() && !isSpace(text_[pos_]) && text_[pos_] != '/' && text_[pos_] != '>') ++pos_;
    tag.name.assign(text_.substr(nameStart, pos_ - nameStart));
    if (tag.name.empty()) return false;
    char quote = 0;
    bool slash = false;
    for (; !atEnd(); ++pos_) {
      const char c = text_[pos_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
        slash = false;
      } else if (c == '>') {
        ++pos_;
        tag.selfClosing = slash;
        return !(tag.closing && tag.selfClosing);
      } else if (!isSpace(c)) {
        slash = c == '/';
      }
    }
    return false;
  }

  // Reads character data up to the next tag: entities decoded, CDATA
  // sections taken literally, comments dropped.
  bool readText(std::string& out) {
    out.clear();
    while (!atEnd()) {
      const char c = text_[pos_];
      if (c == '<') {
        if (startsWith("<![CDATA[")) {
          const std::size_t start = pos_ + 9;
          const std::size_t end = text_.find("]]>", start);
          if (end == std::string_view::npos) return false;
          out.append(text_.substr(start, end - start));
          pos_ = end + 3;
        } else if (startsWith("<!--")) {
          if (!skipPast("-->")) return false;
        } else {
          return true;
        }
      } else if (c == '&') {
        if (!readEntity(out)) return false;
      } else {
        out += c;
        ++pos_;
      }
    }
    return false;
  }

 private:
  bool startsWith(std::string_view s) const { return text_.substr(pos_).starts_with(s); }

  bool skipPast(std::string_view s) {
    const std::size_t end = text_.find(s, pos_);
    if (end == std::string_view::npos) return false;
    pos_ = end + s.size();
    return true;
  }

  // The declaration may carry an internal subset in brackets.
  bool skipDoctype() {
    bool inSubset = false;
    for (; !atEnd(); ++pos_) {
      const char c = text_[pos_];
      if (c == '[') inSubset = true;
      if (c == ']') inSubset = false;
      if (c == '>' && !inSubset) {
        ++pos_;
        return true;
      }
    }
    return false;
  }

  bool readEntity(std::string& out) {
    const std::size_t end = text_.find(';', pos_);
    if (end == std::string_view::npos || end - pos_ > 12) return false;
    const std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (name == "lt") return out += '<', true;
    if (name == "gt") return out += '>', true;
    if (name == "amp") return out += '&', true;
    if (name == "quot") return out += '"', true;
    if (name == "apos") return out += '\'', true;
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    uint32_t cp = 0;
    for (char d : digits) {
      uint32_t v;
      if (d >= '0' && d <= '9') {
        v = static_cast<uint32_t>(d - '0');
      } else if (hex && d >= 'a' && d <= 'f') {
        v = static_cast<uint32_t>(d - 'a' + 10);
      } else if (hex && d >= 'A' && d <= 'F') {
        v = static_cast<uint32_t>(d - 'A' + 10);
      } else {
        return false;
      }
      cp = cp * (hex ? 16 : 10) + v;
      if (cp > 0x10FFFF) return false;
    }
    return appendUtf8(out, cp);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Steps over the content of an opened <dict> or <array> up to its matching
// closing tag.
bool skipContainer(Scanner& scanner, const std::string& opened) {
  std::vector<std::string> open{opened};
  std::string ignored;
  Tag tag;
  while (!open.empty()) {
    if (!scanner.readText(ignored) || !scanner.readTag(tag)) return false;
    if (tag.closing) {
      if (tag.name != open.back()) return false;
      open.pop_back();
    } else if (!tag.selfClosing) {
      open.push_back(tag.name);
    }
  }
  return true;
}

bool scalarKind(const std::string& name, PlistDict::Kind& kind) {
  using Kind = PlistDict::Kind;
  if (name == "integer") return kind = Kind::Integer, true;
  if (name == "string") return kind = Kind::String, true;
  if (name == "real") return kind = Kind::Real, true;
  if (name == "date") return kind = Kind::Date, true;
  if (name == "data") return kind = Kind::Data, true;
  return false;
}

// Reads one value element after its key; false for anything that is not a
// property-list value.
bool readValue(Scanner& scanner, PlistDict::Kind& kind, std::string& text) {
  Tag tag;
  if (!scanner.skipBetweenElements() || !scanner.readTag(tag) || tag.closing) return false;
  text.clear();
  if (scalarKind(tag.name, kind)) {
    if (tag.selfClosing) return true;
    Tag close;
    return scanner.readText(text) && scanner.readTag(close) && close.closing && close.name == tag.name;
  }
  if (tag.name == "true" || tag.name == "false") {
    kind = PlistDict::Kind::Boolean;
    text = tag.name;
    if (tag.selfClosing) return true;
    Tag close;
    return scanner.skipBetweenElements() && scanner.readTag(close) && close.closing && close.name == tag.name;
  }
  if (tag.name == "dict" || tag.name == "array") {
    kind = PlistDict::Kind::Container;
    return tag.selfClosing || skipContainer(scanner, tag.name);
  }
  return false;
}

// Parses the decimal (or 0x hexadecimal) text of an <integer>, keeping the
// low 32 bits as the settings readers always have; nothing when it is not a
// number or does not fit 64 bits.
std::optional<int32_t> parseInteger(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base || value > (UINT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  if (negative) value = ~value + 1;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

std::optional<PlistDict> PlistDict::parse(std::string_view xml) {
  Scanner scanner(xml);
  Tag tag;
  if (!scanner.skipMisc() || !scanner.readTag(tag) || tag.closing) return std::nullopt;
  bool inPlist = false;
  if (tag.name == "plist" && !tag.selfClosing) {
    inPlist = true;
    if (!scanner.skipBetweenElements() || !scanner.readTag(tag) || tag.closing) return std::nullopt;
  }
  if (tag.name != "dict") return std::nullopt;

  PlistDict dict;
  if (!tag.selfClosing) {
    for (;;) {
      if (!scanner.skipBetweenElements() || !scanner.readTag(tag)) return std::nullopt;
      if (tag.closing && tag.name == "dict") break;
      if (tag.closing || tag.name != "key") return std::nullopt;
      Entry entry;
      if (!tag.selfClosing) {
        Tag close;
        if (!scanner.readText(entry.key) || !scanner.readTag(close) || !close.closing || close.name != "key") {
          return std::nullopt;
        }
      }
      if (!readValue(scanner, entry.kind, entry.text)) return std::nullopt;
      dict.entries_.push_back(std::move(entry));
    }
  }
  if (inPlist) {
    if (!scanner.skipBetweenElements() || !scanner.readTag(tag) || !tag.closing || tag.name != "plist") {
      return std::nullopt;
    }
  }
  if (!scanner.skipMisc() || !scanner.atEnd()) return std::nullopt;
  return dict;
}

std::optional<PlistDict> PlistDict::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxPlistBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return parse(text);
}

const PlistDict::Entry* PlistDict::find(std::string_view key) const {
  // A repeated key: the last one wins, as in a dictionary built in order.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == key) return &*it;
  }
  return nullptr;
}

std::optional<int32_t> PlistDict::integer(std::string_view key) const {
  const Entry* entry = find(key);
  if (!entry || entry->kind != Kind::Integer) return std::nullopt;
  return parseInteger(entry->text);
}

}  // namespace qvr::platform
