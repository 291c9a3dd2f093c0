// Every generated status block through its record: bytes in, ok flag and
// serialised JSON out, compared byte for byte with the generator's golden.
#include "bidi/status/status_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace QvBidi {
namespace {

using Bytes = std::vector<unsigned char>;

const std::string kVectors = std::string(QVR7M_BINARY_DIR) + "/status_vectors/";

struct Decoded {
  bool ok = false;
  nlohmann::json record;
  nlohmann::json base;  // the JSON of the record's base part
};

// Base defaults to Record, so base then holds the whole record's JSON. Otherwise the static_cast
// serialises only the base part, which lets the key-count test tell added keys from inherited
// ones.
template <class Record, class Base = Record>
Decoded decode(const Bytes& block) {
  Decoded d;
  // From writes d.ok through its reference. d.ok starts false, so a From that never sets it reads
  // as a failure.
  const Record record = Record::From(SequenceRef<unsigned char>(block), d.ok);
  d.record = record;
  d.base = static_cast<const Base&>(record);
  return d;
}

const std::map<std::string, std::function<Decoded(const Bytes&)>> kDecoders = {
    {"RealtimeStatus", decode<RealtimeStatus>},
    {"RealtimeStatusEx", decode<RealtimeStatusEx, RealtimeStatus>},
    {"LiveStatus", decode<LiveStatus, RealtimeStatusEx>},
    {"RealtimeStatusQvr7", decode<RealtimeStatusQvr7, RealtimeStatusQvr7Base>},
    {"LiveStatusQvr7", decode<LiveStatusQvr7, RealtimeStatusQvr7Base>},
    {"RealtimeStatusQvr7Sp", decode<RealtimeStatusQvr7Sp, RealtimeStatusQvr7SpBase>},
    {"LiveStatusQvr7Sp", decode<LiveStatusQvr7Sp, RealtimeStatusQvr7SpBase>},
    {"RealtimeStatusQvr7SpEnhance", decode<RealtimeStatusQvr7SpEnhance, RealtimeStatusQvr7SpEnhanceBase>},
};

Bytes readBlock(const std::string& file) {
  std::ifstream in(kVectors + file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  // A missing file only records a failure through EXPECT_TRUE and then yields an empty block, so
  // the test keeps going.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const nlohmann::json& vectors() {
  // Parsed once and cached. A missing vectors.json gives an empty array, so the first test stops
  // at its size check with a message instead of throwing here.
  static const nlohmann::json all = [] {
    std::ifstream in(kVectors + "vectors.json");
    return in ? nlohmann::json::parse(in) : nlohmann::json::array();
  }();
  return all;
}

// Linear search by layout and case. An unknown pair throws, and kDecoders.at throws
// std::out_of_range for an unknown layout, so a misspelt case cannot pass silently.
const nlohmann::json& vector(const std::string& layout, const std::string& kase) {
  for (const auto& v : vectors()) {
    if (v["layout"] == layout && v["case"] == kase) return v;
  }
  throw std::runtime_error("no vector " + layout + " " + kase);
}

Decoded decodeVector(const std::string& layout, const std::string& kase) {
  return kDecoders.at(layout)(readBlock(vector(layout, kase)["file"].get<std::string>()));
}

TEST(StatusRecords, EveryBlockDecodesToItsGoldenJson) {
  ASSERT_GT(vectors().size(), 200u) << "generated vectors missing in " << kVectors;
  for (const auto& v : vectors()) {
    const std::string layout = v["layout"];
    SCOPED_TRACE(layout + " " + v["case"].get<std::string>());
    const Bytes block = readBlock(v["file"]);
    // The size recorded by the generator catches a stale or cut file before its bytes are decoded.
    ASSERT_EQ(block.size(), v["size"].get<std::size_t>());
    const Decoded d = kDecoders.at(layout)(block);
    EXPECT_EQ(d.ok, v["ok"].get<bool>());
    // A null golden marks a record that decodes but holds text that is not valid UTF-8, so
    // nlohmann's dump raises type_error.
    if (v["json"].is_null()) {
      EXPECT_THROW(d.record.dump(), nlohmann::json::type_error);
    } else {
      EXPECT_EQ(d.record.dump(), v["json"].get<std::string>());
    }
  }
}

TEST(StatusRecords, KeyCountsAndTheFamilyOfTheSecondFirmwareVersion) {
  const struct {
    const char* layout;
    std::size_t keys;
    std::size_t baseKeys;
    const char* secondVersion;
  } cases[] = {
      {"RealtimeStatus", 55, 55, "maintenance_firmware_version"},
      {"RealtimeStatusEx", 58, 55, "maintenance_firmware_version"},
      {"LiveStatus", 64, 58, "maintenance_firmware_version"},
      {"RealtimeStatusQvr7", 58, 55, "actuator_firmware_version"},
      {"LiveStatusQvr7", 61, 55, "actuator_firmware_version"},
      {"RealtimeStatusQvr7Sp", 60, 57, "actuator_firmware_version"},
      {"LiveStatusQvr7Sp", 63, 57, "actuator_firmware_version"},
      {"RealtimeStatusQvr7SpEnhance", 62, 59, "actuator_firmware_version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const Decoded d = decodeVector(c.layout, "full");
    EXPECT_TRUE(d.ok);
    // Counts are top-level keys only. For example, LiveStatus has 64 against the 58 of its
    // RealtimeStatusEx base, so it adds 6 keys.
    EXPECT_EQ(d.record.size(), c.keys);
    EXPECT_EQ(d.base.size(), c.baseKeys);
    EXPECT_TRUE(d.record.contains(c.secondVersion));
    // The ternary picks the other family's name, so each layout must carry exactly one of the two
    // version keys.
    EXPECT_FALSE(d.record.contains(std::string(c.secondVersion).starts_with("actuator") ? "maintenance_firmware_version"
                                                                                        : "actuator_firmware_version"));
    // Unnamed enumeration bytes stay as keys whose value is null.
    EXPECT_TRUE(d.record.at("print_direction").is_null());
    EXPECT_TRUE(d.record.at("screen_timeout").is_null());
    EXPECT_TRUE(d.record.at("temperature_in").is_null());
  }
  // nlohmann::json stores objects in a std::map, so keys come out sorted. The first and last keys
  // are therefore the alphabetically first and last, whatever their order in the block. The text
  // ends in "}}" because the last value is itself an object.
  const std::string text = decodeVector("RealtimeStatus", "full").record.dump();
  EXPECT_TRUE(text.starts_with(R"({"auto_cleaning":)"));
  EXPECT_NE(text.find(R"("wiper_cleaner_for_white":{)"), std::string::npos);
  EXPECT_TRUE(text.ends_with("}}"));
  EXPECT_EQ(decodeVector("RealtimeStatus", "full").record.items().begin().key(), "auto_cleaning");
  EXPECT_EQ(std::prev(decodeVector("RealtimeStatus", "full").record.end()).key(), "wiper_cleaner_for_white");
}

TEST(StatusRecords, SignedAndWideFields) {
  for (const auto& [layout, decoder] : kDecoders) {
    SCOPED_TRACE(layout);
    const nlohmann::json j = decodeVector(layout, "full").record;
    // All-ones bytes must read as signed values here. DateTime{-1} gives the same string in the
    // types test, so FF FF FF FF is taken as -1. job_id, by contrast, stays unsigned at
    // 4294967295.
    EXPECT_EQ(j.at("ink_level_black"), -1);                                             // FF FF
    EXPECT_EQ(j.at("auto_cleaning").at("last_maintained_at"), "1999-12-31T23:59:59Z");  // FF FF FF FF
    // These keys exist only in some layouts, so each check runs only where the record has the key.
    if (j.contains("current_job")) {
      EXPECT_EQ(j.at("current_job").at("job_id"), 4294967295u);
    }
    if (j.contains("white_ink_circulation_time_until_next_run")) {
      EXPECT_EQ(j.at("white_ink_circulation_time_until_next_run"), -1);
    }
  }
  // FF FF FF F6 is the 32-bit two's-complement form of -10.
  EXPECT_EQ(decodeVector("LiveStatus", "full").record.at("temperature"), -10);  // FF FF FF F6
  EXPECT_EQ(decodeVector("LiveStatusQvr7Sp", "full").record.at("outside").at("temperature"), -10);
}

TEST(StatusRecords, HeaderAndReservedBytesChangeNothing) {
  for (const auto& [layout, decoder] : kDecoders) {
    SCOPED_TRACE(layout);
    const std::string full = decodeVector(layout, "full").record.dump();
    // These vectors differ from "full" only in header bytes, reserved bytes or extra trailing
    // bytes, so the dump must match "full" character for character.
    for (const char* kase : {"reserved_zero", "reserved_noise", "longer"}) {
      EXPECT_EQ(decodeVector(layout, kase).record.dump(), full) << kase;
    }
  }
}

TEST(StatusRecords, InvalidJobNameIsKeptAndFailsOnlyWhenSerialised) {
  for (const auto& [layout, decoder] : kDecoders) {
    if (layout == "RealtimeStatus") continue;  // carries no job
    SCOPED_TRACE(layout);
    const Decoded d = decodeVector(layout, "invalid_name");
    EXPECT_TRUE(d.ok);
    // C3 28 is not valid UTF-8. Decoding keeps the bytes and still reports ok, get returns them
    // unchanged, and only dump rejects them.
    EXPECT_EQ(d.record.at("current_job").at("name").get<std::string>(), "shirt-\xC3\x28-front");
    EXPECT_THROW(d.record.dump(), nlohmann::json::type_error);
  }
}

// A few of the partly filled records, spelled out beside the goldens.
TEST(StatusRecords, ShortBlocksKeepWhatTheyReached) {
  std::string reservedName;
  // The expected reserved job name is 127 letters cycling A to Z: index 26 is 'A' again, and the
  // last, index 126, is 'W'.
  for (int i = 0; i < 127; ++i) reservedName += static_cast<char>('A' + i % 26);
  // Each vector "length-N" is the block cut to N bytes. The pointer names one field the cut
  // reaches or not. For RealtimeStatusEx, 427 bytes leave stopping false, while 429 bytes let the
  // platen word be read as 0, which ParsePlatenStatus turns into stopping true.
  const struct {
    const char* layout;
    int length;
    bool ok;
    const char* pointer;
    nlohmann::json value;
  } cases[] = {
      {"RealtimeStatus", 427, false, "/hostname", ""},
      {"RealtimeStatusEx", 429, false, "/platen_status/stopping", true},  // decoded from the word 0
      {"RealtimeStatusEx", 427, false, "/platen_status/stopping", false},
      {"RealtimeStatusEx", 691, false, "/reserved_job/name", reservedName},
      {"RealtimeStatusEx", 695, true, "/reserved_job/job_id", 0},
      {"LiveStatus", 855, false, "/serial_number", "SN012345678"},  // cut at the end,
      {"LiveStatus", 859, true, "/temperature", 0},
      {"LiveStatus", 860, true, "/temperature", -10},
      {"RealtimeStatusQvr7", 703, false, "/white_ink_circulation_time_until_next_run", -1},
      {"RealtimeStatusQvr7", 703, false, "/long_time_maintenance_time_remaining", 0},
      {"RealtimeStatusQvr7Sp", 709, true, "/printing_time_remaining", 0},
      {"LiveStatusQvr7", 741, false, "/outside/humidity", 0},
      {"LiveStatusQvr7Sp", 759, true, "/left_side/temperature", 0},
      {"RealtimeStatusQvr7SpEnhance", 767, false, "/total_prints", 0},
      {"RealtimeStatusQvr7SpEnhance", 777, true, "/printing_time_remaining", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.length) + " " + c.pointer);
    const Decoded d = decodeVector(c.layout, "length-" + std::to_string(c.length));
    EXPECT_EQ(d.ok, c.ok);
    // json_pointer walks nested objects, so "/reserved_job/name" reads the name inside
    // reserved_job. at throws when a key is absent, which fails the case.
    EXPECT_EQ(d.record.at(nlohmann::json::json_pointer(c.pointer)), c.value);
  }
}

}  // namespace
}  // namespace QvBidi
