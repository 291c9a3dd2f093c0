#include "bidi/interface/compact_json.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/utf8.h"

namespace QvBidi::detail {
namespace {

// Texts the printer sends in fixed-width fields, by JSON key, with each width
// they come in (host name; job names; identification code and serial number
// of the status blocks, the identifiers answer and the parts log). A text as
// long as its field had no NUL: the printer may have cut its last character.
struct FixedText {
  std::string_view key;
  std::size_t width;
};
constexpr FixedText kFixedTexts[] = {{"hostname", 32},      {"name", 128},          {"digits_18_code", 18},
                                     {"digits_18_code", 20}, {"serial_number", 12}, {"serial_number", 18}};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool fillsItsField(std::string_view key, std::size_t size) {
  for (const FixedText& text : kFixedTexts) {
    if (text.key == key && text.width == size) return true;
  }
  return false;
}

using qvr::platform::utf8SequenceLength;

// A lead byte followed only by continuation bytes, fewer than it needs, up
// to the end of the text: a character cut by the field's end.
bool cutCharacterAt(std::string_view text, std::size_t i) {
  std::size_t needed = 0;
  utf8SequenceLength(text, i, needed);
  if (needed < 2 || i + needed <= text.size()) return false;
  for (std::size_t k = i + 1; k < text.size(); ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return false;
  }
  return true;
}

// The text as valid UTF-8: every byte that does not start a well-formed
// sequence becomes U+FFFD, except a character cut at the end of a text that
// fills its field, which is dropped. A valid text comes back unchanged.
std::string mended(std::string_view text, bool filled) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t needed = 0;
    if (const std::size_t n = utf8SequenceLength(text, i, needed); n != 0) {
      out.append(text.substr(i, n));
      i += n;
    } else if (filled && cutCharacterAt(text, i)) {
      break;
    } else {
      out.append(kReplacement);
      ++i;
    }
  }
  return out;
}

bool validText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t needed = 0;
    const std::size_t n = utf8SequenceLength(text, i, needed);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Mends every text of value in place; key is the member name it sits under.
void mendTexts(nlohmann::json& value, std::string_view key) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    if (!validText(text)) text = mended(text, fillsItsField(key, text.size()));
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) mendTexts(it.value(), it.key());
  } else if (value.is_array()) {
    for (auto& element : value) mendTexts(element, {});
  }
}

bool allTextsValid(const nlohmann::json& value) {
  if (value.is_string()) return validText(value.get_ref<const std::string&>());
  if (value.is_structured()) {
    for (const auto& element : value) {
      if (!allTextsValid(element)) return false;
    }
  }
  return true;
}

}  // namespace

// nlohmann::json keeps its objects in a std::map, so the keys come out in
// byte order. A text that is not valid UTF-8 (a Latin-1 job name, a name the
// printer cut inside a character) is mended on a copy rather than failing
// the whole answer; valid texts are written byte for byte as before.
std::string CompactJson(const nlohmann::json& value) {
  if (allTextsValid(value)) return value.dump();
  nlohmann::json copy = value;
  mendTexts(copy, {});
  return copy.dump();
}

}  // namespace QvBidi::detail
