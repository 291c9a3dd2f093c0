/*
 * Decodes status words into records of bit flags and renders every status value type as JSON. The
 * Parse functions test single bits with bit(). The enumeration renderers look up a text table
 * indexed by the raw byte through setText, which leaves j as it was when the byte has no text.
 * Because a json value being built starts as null, such a byte renders as null.
 */
#include "bidi/status/status_types.h"

#include <nlohmann/json.hpp>

namespace QvBidi {
namespace {

// Shift binds tighter than &, so this is (word >> n) & 1; n must stay below 64.
constexpr bool bit(uint64_t word, unsigned n) {
  return (word >> n & 1) != 0;
}

// The text of a value from its table, or j untouched when the value has none.
template <std::size_t N>
void setText(nlohmann::json& j, uint8_t value, const char* const (&texts)[N]) {
  // value < N guards the index. For example, PrintDirection byte 1 is inside the seven-entry table
  // but its slot is nullptr, and byte 7 is past the table, so both leave j unchanged.
  if (value < N && texts[value] != nullptr) j = texts[value];
}

}  // namespace

PrinterStatus ParsePrinterStatus(uint32_t word) {
  // Arguments follow bits 0-6 in member order: a word of 0x24 sets ready (bit 2) and error (bit
  // 5).
  return PrinterStatus{bit(word, 0), bit(word, 1), bit(word, 2), bit(word, 3),
                       bit(word, 4), bit(word, 5), bit(word, 6)};
}

PlatenStatus ParsePlatenStatus(uint32_t word) {
  // stopping means the whole word is 0, not a single bit. A word with only bit 5 set therefore
  // leaves all six flags false.
  return PlatenStatus{word == 0, bit(word, 0), bit(word, 1), bit(word, 2), bit(word, 3), bit(word, 4)};
}

PlatenStatusQvr7 ParsePlatenStatusQvr7(uint32_t word) {
  // Bits 0 and 4-6 are skipped: a word of 0x82 sets line_feeding (bit 1) and
  // stopping_at_unload_position (bit 7).
  return PlatenStatusQvr7{bit(word, 1), bit(word, 2), bit(word, 3), bit(word, 7)};
}

MaintainingStatus ParseMaintainingStatus(uint64_t word) {
  // under_maintenance holds for any non-zero word, including one with only bits above 5 set, where
  // every named flag stays false.
  return MaintainingStatus{word != 0,    bit(word, 0), bit(word, 1), bit(word, 2),
                           bit(word, 3), bit(word, 4), bit(word, 5)};
}

void to_json(nlohmann::json& j, const PrinterStatus& v) {
  // nlohmann::json objects keep their keys sorted, so the dumped order is alphabetical, not the
  // order listed here.
  j = nlohmann::json{{"initialized", v.initialized},
                     {"standby", v.standby},
                     {"ready", v.ready},
                     {"printing", v.printing},
                     {"menu_active", v.menu_active},
                     {"error", v.error},
                     {"platen_operation_completed", v.platen_operation_completed}};
}

void to_json(nlohmann::json& j, const PlatenStatus& v) {
  j = nlohmann::json{{"stopping", v.stopping}, {"operating", v.operating}, {"line_feeding", v.line_feeding},
                     {"loading", v.loading},   {"unloading", v.unloading}, {"settling", v.settling}};
}

void to_json(nlohmann::json& j, const PlatenStatusQvr7& v) {
  j = nlohmann::json{{"line_feeding", v.line_feeding},
                     {"loading", v.loading},
                     {"unloading", v.unloading},
                     {"stopping_at_unload_position", v.stopping_at_unload_position}};
}

void to_json(nlohmann::json& j, const MaintainingStatus& v) {
  j = nlohmann::json{{"under_maintenance", v.under_maintenance},
                     {"auto_cleaning", v.auto_cleaning},
                     {"white_ink_circulation", v.white_ink_circulation},
                     {"white_tank_agitation", v.white_tank_agitation},
                     {"closure_cleaning", v.closure_cleaning},
                     {"subtank_refill", v.subtank_refill},
                     {"white_ink_refill", v.white_ink_refill}};
}

void to_json(nlohmann::json& j, const AutoCleaningStatus& v) {
  j = nlohmann::json{{"prints_since_last_maintained", v.prints_since_last_maintained},
                     {"last_maintained_at", v.last_maintained_at}};
}

void to_json(nlohmann::json& j, const LastMaintained& v) {
  j = nlohmann::json{{"last_maintained_at", v.last_maintained_at}};
}

void to_json(nlohmann::json& j, const PartsMaintenanceStatus& v) {
  j = nlohmann::json{{"prints_since_last_cleaned", v.prints_since_last_cleaned},
                     {"last_cleaned_at", v.last_cleaned_at}};
}

// Renders with the same keys as PartsMaintenanceStatus, so the two types cannot be told apart in
// JSON.
void to_json(nlohmann::json& j, const PartsReplacementStatus& v) {
  j = nlohmann::json{{"prints_since_last_cleaned", v.prints_since_last_cleaned},
                     {"last_cleaned_at", v.last_cleaned_at}};
}

void to_json(nlohmann::json& j, const WiperCleanerReplacementStatus& v) {
  j = nlohmann::json{{"usages_since_last_replaced", v.usages_since_last_replaced},
                     {"last_replaced_at", v.last_replaced_at}};
}

void to_json(nlohmann::json& j, const FlushingFoamStatus& v) {
  j = nlohmann::json{{"usages_since_last_replaced", v.usages_since_last_replaced}};
}

void to_json(nlohmann::json& j, const MistFanFilterStatus& v) {
  j = nlohmann::json{{"prints_since_last_replaced", v.prints_since_last_replaced}};
}

void to_json(nlohmann::json& j, const ParameterStatus& v) {
  j = nlohmann::json{{"last_updated_at", v.last_updated_at}};
}

void to_json(nlohmann::json& j, const PrintJobStatus& v) {
  j = nlohmann::json{{"name", v.name}, {"job_id", v.job_id}};
}

void to_json(nlohmann::json& j, const EnvironmentStatus& v) {
  j = nlohmann::json{{"temperature", v.temperature}, {"humidity", v.humidity}};
}

void to_json(nlohmann::json& j, PrintDirection value) {
  // Slots 0, 2 and 6 hold the three named values. The null gaps make bytes 1 and 3-5 render as
  // whatever j already held.
  static constexpr const char* kTexts[] = {"bidirectional", nullptr, "unidirectional", nullptr, nullptr,
                                           nullptr,         "auto"};
  setText(j, static_cast<uint8_t>(value), kTexts);
}

void to_json(nlohmann::json& j, ScreenTimeout value) {
  // There are five entries for bytes 0-4, so byte 5 or higher fails the value < N test.
  static constexpr const char* kTexts[] = {"none", "after_5_minutes", "after_10_minutes", "after_15_minutes",
                                           "after_30_minutes"};
  setText(j, static_cast<uint8_t>(value), kTexts);
}

void to_json(nlohmann::json& j, MenuTimeout value) {
  static constexpr const char* kTexts[] = {"after_a_minute", "after_3_minutes", "after_5_minutes"};
  setText(j, static_cast<uint8_t>(value), kTexts);
}

void to_json(nlohmann::json& j, TemperatureUnit value) {
  static constexpr const char* kTexts[] = {"fahrenheit", "celsius"};
  setText(j, static_cast<uint8_t>(value), kTexts);
}

void to_json(nlohmann::json& j, AutoCleaningStartTiming value) {
  static constexpr const char* kTexts[] = {"conduct_before_printing", "conduct_after_printing"};
  setText(j, static_cast<uint8_t>(value), kTexts);
}

void to_json(nlohmann::json& j, ModelCode value) {
  // Unlike the panel enumerations, every value gets a text here: Unknown (0) and any unlisted code
  // both fall to default.
  switch (value) {
    case ModelCode::Qvr2:
      j = "qvr2";
      break;
    case ModelCode::QvrMax:
      j = "qvr_max";
      break;
    default:
      j = "unknown";
  }
}

void to_json(nlohmann::json& j, const DeviceInfo& v) {
  // Both members go through the ModelCode overload, so an unlisted code renders as unknown.
  j = nlohmann::json{{"driver", v.driver}, {"device", v.device}};
}

}  // namespace QvBidi
