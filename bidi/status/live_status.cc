/*
 * Builds the live record in three stages over the same bytes: the basic realtime fields, the
 * extended job fields, then the live tail parsed here. Each stage returns false at the first
 * length it lacks, leaving earlier fields filled. The JSON is the extended record's object with
 * the six live keys merged in.
 */
#include "bidi/status/live_status.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "bidi/status/record_parsers.h"

namespace QvBidi {
namespace {

bool parseLive(const SequenceRef<unsigned char>& data, LiveStatus& r) {
  const std::size_t n = data.size();
  const BlockReader in(data);
  // A block of 696 to 703 bytes still decodes maintenance status, from 0, because the 8-byte field
  // at 696 is not whole.
  if (n < 696) return false;
  r.maintaining_status = ParseMaintainingStatus(in.u64(696));
  if (n < 704) return false;
  // The entries arrive black, yellow, cyan, magenta, white12, white34; each
  // field of an entry reads 0 unless it lies wholly inside the area.
  const unsigned char* area = data.data() + 704;
  // The area is capped at six 20-byte entries; with 760 bytes end is area + 56, so black and
  // yellow are whole and cyan is cut.
  const unsigned char* end = area + std::min<std::size_t>(n - 704, 120);
  auto& cartridges = r.ink_cartridge_status;
  cartridges.black = commands::ParseInkCartridgeStatus(area, end);
  cartridges.yellow = commands::ParseInkCartridgeStatus(area + 20, end);
  cartridges.cyan = commands::ParseInkCartridgeStatus(area + 40, end);
  cartridges.magenta = commands::ParseInkCartridgeStatus(area + 60, end);
  cartridges.white12 = commands::ParseInkCartridgeStatus(area + 80, end);
  cartridges.white34 = commands::ParseInkCartridgeStatus(area + 100, end);
  // Each text is read once its start is reached and is cut at the view's end.
  if (n < 824) return false;
  r.digits_18_code = in.text(824, 20);
  if (n < 844) return false;
  r.serial_number = in.text(844, 12);
  // ok is true from 856 bytes, but both readings are whole only at 864; a shorter one reads 0.
  if (n < 856) return false;
  r.temperature = in.i32(856);
  r.humidity = in.i32(860);
  return true;
}

}  // namespace

LiveStatus LiveStatus::From(SequenceRef<unsigned char> data, bool& ok) {
  LiveStatus status;
  // The && chain stops at the first failing stage, so later stages leave their fields at defaults.
  ok = ParseRealtimeStatusData(data, status) && ParseRealtimeStatusDataEx(data, status) && parseLive(data, status);
  return status;
}

void to_json(nlohmann::json& j, const LiveStatus& r) {
  // merge_patch adds the live keys at the top level of the extended record's object.
  nlohmann::json o = static_cast<const RealtimeStatusEx&>(r);
  o.merge_patch({{"maintaining_status", r.maintaining_status},
                 {"ink_cartridge_status", r.ink_cartridge_status},
                 {"digits_18_code", r.digits_18_code},
                 {"serial_number", r.serial_number},
                 {"temperature", r.temperature},
                 {"humidity", r.humidity}});
  j = std::move(o);
}

}  // namespace QvBidi
