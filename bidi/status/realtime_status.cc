/*
 * Decodes the 428-byte basic realtime block with the bounds-guarded reader and writes the record
 * as a flat JSON object. Parsing is all-or-nothing on length: below 428 bytes nothing is read and
 * the record keeps its defaults. ParseRealtimeStatusData is also the first stage of the extended
 * and live parsers.
 */
#include "bidi/status/realtime_status.h"

#include <nlohmann/json.hpp>

#include "bidi/status/record_parsers.h"

namespace QvBidi {

bool ParseRealtimeStatusData(const SequenceRef<unsigned char>& data, RealtimeStatus& r) {
  // The last field, at 424, ends at 428, so every read below is whole once this check passes.
  if (data.size() < 428) return false;
  const BlockReader in(data);
  status_fields::parsePrefix(in, r);
  r.ink_level_white_12 = in.i16(348);
  r.ink_level_white_34 = in.i16(350);
  // From 352 on, counts are unsigned 32-bit and dates are 4-byte signed values wrapped in
  // DateTime, each at a fixed offset.
  r.auto_cleaning.prints_since_last_maintained = in.u32(352);
  r.auto_cleaning.last_maintained_at = in.date(356);
  r.white_ink_circulation.last_maintained_at = in.date(360);
  r.white_ink_refill.last_maintained_at = in.date(364);
  // The parts send their date before their count.
  r.cap_wiper.last_cleaned_at = in.date(368);
  r.cap_wiper.prints_since_last_cleaned = in.u32(372);
  r.nozzle_guards.last_cleaned_at = in.date(376);
  r.nozzle_guards.prints_since_last_cleaned = in.u32(380);
  r.wiper_cleaner_for_color.last_replaced_at = in.date(384);
  r.wiper_cleaner_for_color.usages_since_last_replaced = in.u32(388);
  r.wiper_cleaner_for_white.last_replaced_at = in.date(392);
  r.wiper_cleaner_for_white.usages_since_last_replaced = in.u32(396);
  // The flushing foams carry only a count, with no date.
  r.flushing_foam_for_color.usages_since_last_replaced = in.u32(400);
  r.flushing_foam_for_white.usages_since_last_replaced = in.u32(404);
  // The five parameter records each carry only an update date, 4 bytes apart from 408 to 424.
  r.carriage_speed_adjustment.last_updated_at = in.date(408);
  r.v_rating_setting.last_updated_at = in.date(412);
  r.firing_adjustment.last_updated_at = in.date(416);
  r.platen_rolling_adjustment.last_updated_at = in.date(420);
  r.white_color_alignment.last_updated_at = in.date(424);
  return true;
}

RealtimeStatus RealtimeStatus::From(SequenceRef<unsigned char> data, bool& ok) {
  RealtimeStatus status;
  ok = ParseRealtimeStatusData(data, status);
  return status;
}

void to_json(nlohmann::json& j, const RealtimeStatus& r) {
  nlohmann::json o = nlohmann::json::object();
  // Prefix keys come first, then one key per field; nested records serialise through their own
  // to_json.
  status_fields::addPrefixKeys(o, r);
  o["ink_level_white_12"] = r.ink_level_white_12;
  o["ink_level_white_34"] = r.ink_level_white_34;
  o["auto_cleaning"] = r.auto_cleaning;
  o["white_ink_circulation"] = r.white_ink_circulation;
  o["white_ink_refill"] = r.white_ink_refill;
  o["cap_wiper"] = r.cap_wiper;
  o["nozzle_guards"] = r.nozzle_guards;
  o["wiper_cleaner_for_color"] = r.wiper_cleaner_for_color;
  o["wiper_cleaner_for_white"] = r.wiper_cleaner_for_white;
  o["flushing_foam_for_color"] = r.flushing_foam_for_color;
  o["flushing_foam_for_white"] = r.flushing_foam_for_white;
  o["carriage_speed_adjustment"] = r.carriage_speed_adjustment;
  o["v_rating_setting"] = r.v_rating_setting;
  o["firing_adjustment"] = r.firing_adjustment;
  o["platen_rolling_adjustment"] = r.platen_rolling_adjustment;
  o["white_color_alignment"] = r.white_color_alignment;
  // j is replaced, not merged into.
  j = std::move(o);
}

}  // namespace QvBidi
