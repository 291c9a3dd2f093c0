// A small reader of XML property lists: the per-model settings files of the
// driver folder are dictionaries of a few scalar values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::platform {

// The scalar entries of a property list's top-level dictionary. Nested
// dictionaries and arrays are stepped over: their keys never count.
class PlistDict {
 public:
  enum class Kind { Integer, String, Real, Boolean, Date, Data, Container };

  // Returns the dictionary of an XML property-list text, or nothing when the
  // text is not a well-formed property list whose root is a dictionary.
  static std::optional<PlistDict> parse(std::string_view xml);

  // Returns the dictionary of the property-list file at path, or nothing when
  // the file is missing, unreadable, too large or not a property list.
  static std::optional<PlistDict> load(const std::string& path);

  // Returns the value of an <integer> entry as a signed 32-bit number (the low
  // 32 bits of the written value); nothing for a missing key or another type.
  std::optional<int32_t> integer(std::string_view key) const;

 private:
  struct Entry {
    std::string key;
    Kind kind;
    std::string text;  // element content, entities decoded
  };
  const Entry* find(std::string_view key) const;

  std::vector<Entry> entries_;
};

}  // namespace qvr::platform
