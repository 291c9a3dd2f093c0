/*
 * Decodes one ink supply entry field by field with a bounds-checked big-endian reader. It also
 * renders entries, groups of six and both enumerations as JSON objects and names.
 */
#include "bidi/link/ink_cartridge_status.h"

#include <nlohmann/json.hpp>

namespace QvBidi::commands {
namespace {

// The big-endian field of width bytes at offset, or 0 when it does not lie
// wholly in [begin, end). Compares sizes, never forms a pointer past end.
uint64_t field(const uint8_t* begin, const uint8_t* end, std::size_t offset, std::size_t width) {
  // A null or empty range makes every field read 0.
  if (begin == nullptr || end <= begin) return 0;
  const auto available = static_cast<std::size_t>(end - begin);
  // Testing offset first keeps available - offset from wrapping. With 10 bytes, offset 12 gives 0,
  // and offset 8 with width 4 also gives 0 since only 2 bytes remain.
  if (offset > available || width > available - offset) return 0;
  uint64_t value = 0;
  // Bytes shift in most significant first: 00 00 01 F4 gives 500.
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | begin[offset + i];
  return value;
}

}  // namespace

InkCartridgeStatus ParseInkCartridgeStatus(const uint8_t* begin, const uint8_t* end) {
  InkCartridgeStatus cartridge;
  // Any nonzero word counts as present.
  cartridge.exists = field(begin, end, 0, 4) != 0;
  cartridge.status = static_cast<InkPouchStatus>(field(begin, end, 4, 4));
  cartridge.capacity = static_cast<InkPouchCapacity>(field(begin, end, 8, 4));
  // remain ends at byte 20, so a 19-byte entry gives remain 0 while the first three fields still
  // read normally.
  cartridge.remain = field(begin, end, 12, 8);
  return cartridge;
}

void to_json(nlohmann::json& j, InkPouchStatus status) {
  // The table is indexed by the raw word, so its order must match the values 0-4; a word of 5 or
  // more renders as empty.
  static constexpr const char* kTexts[] = {"normal", "maintenance_solution_pouch", "filter_pouch", "error",
                                           "bulk_pouch_life_is_over"};
  const auto value = static_cast<uint32_t>(status);
  j = value < std::size(kTexts) ? kTexts[value] : "";
}

void to_json(nlohmann::json& j, InkPouchCapacity capacity) {
  // Slot 0 is empty because no capacity has the value 0, which lets the words 1-8 index the table
  // directly.
  static constexpr const char* kTexts[] = {"",         "pouch_200cc", "pouch_500cc", "pouch_700cc", "bulk_10l",
                                           "bulk_60l", "bottle_2l",   "bottle_20l",  "pouch_350cc"};
  const auto value = static_cast<uint32_t>(capacity);
  j = value < std::size(kTexts) ? kTexts[value] : "";
}

void to_json(nlohmann::json& j, const InkCartridgeStatus& cartridge) {
  // status and capacity go through the overloads above, so they appear as names rather than
  // numbers.
  j = nlohmann::json{{"exists", cartridge.exists},
                     {"status", cartridge.status},
                     {"capacity", cartridge.capacity},
                     {"remain", cartridge.remain}};
}

void to_json(nlohmann::json& j, const CmykWhiteInkCartridgeStatus& cartridges) {
  j = nlohmann::json{{"cyan", cartridges.cyan},   {"magenta", cartridges.magenta}, {"yellow", cartridges.yellow},
                     {"black", cartridges.black}, {"white12", cartridges.white12}, {"white34", cartridges.white34}};
}

}  // namespace QvBidi::commands
