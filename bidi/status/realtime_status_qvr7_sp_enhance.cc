/*
 * Decodes the enhanced QVR7SP realtime block with its own offsets instead of the family helpers.
 * It reads the shared prefix, six more ink levels at 348-359, the history and jobs at this block's
 * positions, and then the time values. The JSON builds the base keys in the same order and then
 * merges the time keys onto them.
 */
#include "bidi/status/realtime_status_qvr7_sp_enhance.h"

#include <nlohmann/json.hpp>

namespace QvBidi {
namespace {

// The block's own table: the history from 360 (reserved 400-407 and
// 412-419), reserved 436-499, the platen word and jobs from 500, the time
// values from 768, reserved 780-791.
constexpr status_fields::Qvr7Layout kLayout{360, 500};
constexpr std::size_t kBaseSize = 768;
// The time values start exactly where the base ends, because the reserved job id at 500 + 264
// fills bytes 764-767.
constexpr std::size_t kTimeValues = 768;

}  // namespace

RealtimeStatusQvr7SpEnhance RealtimeStatusQvr7SpEnhance::From(SequenceRef<unsigned char> data, bool& ok) {
  RealtimeStatusQvr7SpEnhance r;
  // ok is cleared before the size check, so a short block never leaves a true from an earlier
  // call.
  ok = false;
  // Every prefix, ink and history read below assumes offsets up to 767 are present, so a block of
  // 767 bytes or fewer returns the all-default record.
  if (data.size() < kBaseSize) return r;
  const BlockReader in(data);
  status_fields::parsePrefix(in, r);
  r.ink_level_white = in.i16(348);
  r.cleaning_solution_level = in.i16(350);
  r.ink_level_special1 = in.i16(352);
  r.ink_level_special2 = in.i16(354);
  r.ink_level_finishing_fluid1 = in.i16(356);
  r.ink_level_finishing_fluid2 = in.i16(358);
  status_fields::parseQvr7History(in, r, kLayout);
  // ok depends only on the time values: 768 + 8 = 776 bytes holds the first two, while the third
  // may be absent.
  ok = status_fields::parseTimeValues(in, r, kTimeValues);
  return r;
}

void to_json(nlohmann::json& j, const RealtimeStatusQvr7SpEnhanceBase& r) {
  nlohmann::json o = nlohmann::json::object();
  status_fields::addPrefixKeys(o, r);
  o["ink_level_white"] = r.ink_level_white;
  o["cleaning_solution_level"] = r.cleaning_solution_level;
  o["ink_level_special1"] = r.ink_level_special1;
  o["ink_level_special2"] = r.ink_level_special2;
  o["ink_level_finishing_fluid1"] = r.ink_level_finishing_fluid1;
  o["ink_level_finishing_fluid2"] = r.ink_level_finishing_fluid2;
  status_fields::addQvr7HistoryKeys(o, r);
  j = std::move(o);
}

void to_json(nlohmann::json& j, const RealtimeStatusQvr7SpEnhance& r) {
  // Converting through the base reference selects the base overload, so the base keys come from
  // the same code as for a bare base record.
  nlohmann::json o = static_cast<const RealtimeStatusQvr7SpEnhanceBase&>(r);
  o.merge_patch(status_fields::timeValuesPatch(r));
  j = std::move(o);
}

}  // namespace QvBidi
