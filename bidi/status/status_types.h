// The small value types the status records are built from: bit-field records
// decoded from status words, maintenance records, jobs, readings, the panel
// setting enumerations and the device-info pair. Each has a free to_json.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "bidi/link/date_time.h"

namespace QvBidi {

struct PrinterStatus {
  bool initialized = false;
  bool standby = false;
  bool ready = false;
  bool printing = false;
  bool menu_active = false;
  bool error = false;
  bool platen_operation_completed = false;
};

struct PlatenStatus {
  bool stopping = false;  // the whole word is 0
  bool operating = false;
  bool line_feeding = false;
  bool loading = false;
  bool unloading = false;
  bool settling = false;
};

struct PlatenStatusQvr7 {
  bool line_feeding = false;
  bool loading = false;
  bool unloading = false;
  bool stopping_at_unload_position = false;
};

struct MaintainingStatus {
  bool under_maintenance = false;  // the whole word is non-zero
  bool auto_cleaning = false;
  bool white_ink_circulation = false;
  bool white_tank_agitation = false;
  bool closure_cleaning = false;
  bool subtank_refill = false;
  bool white_ink_refill = false;
};

// Bits 0-6 in member order; higher bits are ignored.
PrinterStatus ParsePrinterStatus(uint32_t word);
// Bits 0-4 after `stopping`; other bits are ignored.
PlatenStatus ParsePlatenStatus(uint32_t word);
// Bits 1, 2, 3 and 7.
PlatenStatusQvr7 ParsePlatenStatusQvr7(uint32_t word);
// Bits 0-5 after `under_maintenance`.
MaintainingStatus ParseMaintainingStatus(uint64_t word);

// Maintenance history. Members are (count, date) whatever the wire order of
// the block that carries them.
struct AutoCleaningStatus {
  uint32_t prints_since_last_maintained = 0;
  DateTime last_maintained_at;
};

struct LastMaintained {
  DateTime last_maintained_at;
};

struct PartsMaintenanceStatus {
  uint32_t prints_since_last_cleaned = 0;
  DateTime last_cleaned_at;
};

struct PartsReplacementStatus {
  uint32_t prints_since_last_cleaned = 0;
  DateTime last_cleaned_at;
};

struct WiperCleanerReplacementStatus {
  uint32_t usages_since_last_replaced = 0;
  DateTime last_replaced_at;
};

struct FlushingFoamStatus {
  uint32_t usages_since_last_replaced = 0;
};

struct MistFanFilterStatus {
  uint32_t prints_since_last_replaced = 0;
};

// When an adjustment was last changed.
struct ParameterStatus {
  DateTime last_updated_at;
};

struct PrintJobStatus {
  std::string name;  // bytes as received, no character-set conversion
  uint32_t job_id = 0;
};

struct EnvironmentStatus {
  int32_t temperature = 0;
  int32_t humidity = 0;
};

// Panel settings: a record holds the byte as received, named or not; a value
// without a name renders as null.
enum class PrintDirection : uint8_t { Bidirectional = 0, Unidirectional = 2, Auto = 6 };
enum class ScreenTimeout : uint8_t {
  None = 0,
  After5Minutes = 1,
  After10Minutes = 2,
  After15Minutes = 3,
  After30Minutes = 4,
};
enum class MenuTimeout : uint8_t { AfterAMinute = 0, After3Minutes = 1, After5Minutes = 2 };
enum class TemperatureUnit : uint8_t { Fahrenheit = 0, Celsius = 1 };
enum class AutoCleaningStartTiming : uint8_t { ConductBeforePrinting = 0, ConductAfterPrinting = 1 };

// Printer models as the device-info operation reports them.
enum class ModelCode : uint32_t { Unknown = 0, Qvr2 = 1, QvrMax = 2 };

struct DeviceInfo {
  ModelCode driver = ModelCode::Unknown;
  ModelCode device = ModelCode::Unknown;
};

void to_json(nlohmann::json& j, const PrinterStatus& value);
void to_json(nlohmann::json& j, const PlatenStatus& value);
void to_json(nlohmann::json& j, const PlatenStatusQvr7& value);
void to_json(nlohmann::json& j, const MaintainingStatus& value);
void to_json(nlohmann::json& j, const AutoCleaningStatus& value);
void to_json(nlohmann::json& j, const LastMaintained& value);
void to_json(nlohmann::json& j, const PartsMaintenanceStatus& value);
void to_json(nlohmann::json& j, const PartsReplacementStatus& value);
void to_json(nlohmann::json& j, const WiperCleanerReplacementStatus& value);
void to_json(nlohmann::json& j, const FlushingFoamStatus& value);
void to_json(nlohmann::json& j, const MistFanFilterStatus& value);
void to_json(nlohmann::json& j, const ParameterStatus& value);
void to_json(nlohmann::json& j, const PrintJobStatus& value);
void to_json(nlohmann::json& j, const EnvironmentStatus& value);
// The enumerations set their text and leave j unchanged for a value without one.
void to_json(nlohmann::json& j, PrintDirection value);
void to_json(nlohmann::json& j, ScreenTimeout value);
void to_json(nlohmann::json& j, MenuTimeout value);
void to_json(nlohmann::json& j, TemperatureUnit value);
void to_json(nlohmann::json& j, AutoCleaningStartTiming value);
// 1 "qvr2", 2 "qvr_max", anything else "unknown".
void to_json(nlohmann::json& j, ModelCode value);
void to_json(nlohmann::json& j, const DeviceInfo& value);

}  // namespace QvBidi
