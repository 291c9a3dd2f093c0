// The state of the printer's six ink supplies, as the cartridge answer and the
// live status blocks carry it.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace QvBidi::commands {

// Both enumerations keep the printer's word as received; values without a
// name render as the empty text.
enum class InkPouchStatus : uint32_t {
  Normal = 0,
  MaintenanceSolutionPouch = 1,
  FilterPouch = 2,
  Error = 3,
  BulkPouchLifeIsOver = 4,
};

enum class InkPouchCapacity : uint32_t {
  Pouch200cc = 1,
  Pouch500cc = 2,
  Pouch700cc = 3,
  Bulk10l = 4,
  Bulk60l = 5,
  Bottle2l = 6,
  Bottle20l = 7,
  Pouch350cc = 8,
};

struct InkCartridgeStatus {
  bool exists = false;
  InkPouchStatus status{};
  InkPouchCapacity capacity{};
  uint64_t remain = 0;

  friend bool operator==(const InkCartridgeStatus&, const InkCartridgeStatus&) = default;
};

// Record order; the wire order is black, yellow, cyan, magenta, white12, white34.
struct CmykWhiteInkCartridgeStatus {
  InkCartridgeStatus cyan;
  InkCartridgeStatus magenta;
  InkCartridgeStatus yellow;
  InkCartridgeStatus black;
  InkCartridgeStatus white12;
  InkCartridgeStatus white34;

  friend bool operator==(const CmykWhiteInkCartridgeStatus&, const CmykWhiteInkCartridgeStatus&) = default;
};

// One 20-byte entry from begin (exists, status, capacity: big-endian 32-bit;
// remain: big-endian 64-bit). A field that does not lie wholly before end
// reads 0, also when begin is at or past end; never reads at or after end.
InkCartridgeStatus ParseInkCartridgeStatus(const uint8_t* begin, const uint8_t* end);

void to_json(nlohmann::json& j, InkPouchStatus status);
void to_json(nlohmann::json& j, InkPouchCapacity capacity);
// {"exists", "status", "capacity", "remain"}.
void to_json(nlohmann::json& j, const InkCartridgeStatus& cartridge);
// {"cyan", "magenta", "yellow", "black", "white12", "white34"}.
void to_json(nlohmann::json& j, const CmykWhiteInkCartridgeStatus& cartridges);

}  // namespace QvBidi::commands
