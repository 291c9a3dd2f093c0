// The basic realtime status block (428 bytes) and its record.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "bidi/link/sequence_ref.h"
#include "bidi/status/status_fields.h"

namespace QvBidi {

struct RealtimeStatus {
  QVBIDI_STATUS_PREFIX_FIELDS(maintenance_firmware_version);
  int16_t ink_level_white_12 = 0;
  int16_t ink_level_white_34 = 0;
  AutoCleaningStatus auto_cleaning;
  LastMaintained white_ink_circulation;
  LastMaintained white_ink_refill;
  PartsMaintenanceStatus cap_wiper;
  PartsMaintenanceStatus nozzle_guards;
  WiperCleanerReplacementStatus wiper_cleaner_for_color;
  WiperCleanerReplacementStatus wiper_cleaner_for_white;
  FlushingFoamStatus flushing_foam_for_color;
  FlushingFoamStatus flushing_foam_for_white;
  ParameterStatus carriage_speed_adjustment;
  ParameterStatus v_rating_setting;
  ParameterStatus firing_adjustment;
  ParameterStatus platen_rolling_adjustment;
  ParameterStatus white_color_alignment;

  // The record of the block; ok is true from 428 bytes on. Never throws for
  // any length or content; below 428 bytes the record is all zero.
  static RealtimeStatus From(SequenceRef<unsigned char> data, bool& ok);
};

// The 55 keys of the record.
void to_json(nlohmann::json& j, const RealtimeStatus& status);

}  // namespace QvBidi
