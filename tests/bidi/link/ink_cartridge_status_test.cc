/*
 * Tests the 20-byte ink cartridge entry parse and the JSON texts of its fields. The parse reads
 * each field only when all of its bytes lie inside the given range and leaves the rest at zero, so
 * 3 bytes cannot even set exists. Status and capacity values map to fixed texts, and the values
 * checked past the listed texts, such as capacity 0xFFFFFFFF, give the empty text.
 */
#include "bidi/link/ink_cartridge_status.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace QvBidi::commands {
namespace {

const std::vector<uint8_t> kEntry = {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1, 0xF4};

TEST(InkCartridgeStatus, EntryCutAtItsEnd) {
  const struct {
    std::size_t length;
    bool exists;
    uint32_t status;
    uint32_t capacity;
    uint64_t remain;
  } cases[] = {
      {20, true, 0, 3, 500},  // the full entry
      {10, true, 0, 0, 0},    // exists and status only
      {19, true, 0, 3, 0},    // remain needs all 8 bytes
      {3, false, 0, 0, 0},   {0, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto got = ParseInkCartridgeStatus(kEntry.data(), kEntry.data() + c.length);
    EXPECT_EQ(got, (InkCartridgeStatus{c.exists, InkPouchStatus{c.status}, InkPouchCapacity{c.capacity}, c.remain}))
        << c.length;
  }
  // An end before the start gives a default-constructed entry instead of reading anything.
  EXPECT_EQ(ParseInkCartridgeStatus(kEntry.data() + 20, kEntry.data()), InkCartridgeStatus{});
}

TEST(InkCartridgeStatus, TextsOfStatusAndCapacity) {
  const char* statuses[] = {"normal", "maintenance_solution_pouch", "filter_pouch",
                            "error",  "bulk_pouch_life_is_over",    ""};
  for (uint32_t v = 0; v < 6; ++v) EXPECT_EQ(nlohmann::json(InkPouchStatus{v}), statuses[v]) << v;
  const char* capacities[] = {"",         "pouch_200cc", "pouch_500cc", "pouch_700cc", "bulk_10l",
                              "bulk_60l", "bottle_2l",   "bottle_20l",  "pouch_350cc", ""};
  for (uint32_t v = 0; v < 10; ++v) EXPECT_EQ(nlohmann::json(InkPouchCapacity{v}), capacities[v]) << v;
  EXPECT_EQ(nlohmann::json(InkPouchCapacity{0xFFFFFFFF}), "");
}

TEST(InkCartridgeStatus, JsonOfTheSixCartridges) {
  CmykWhiteInkCartridgeStatus all;
  all.black = ParseInkCartridgeStatus(kEntry.data(), kEntry.data() + kEntry.size());
  // white34 gets a status and a capacity but stays absent, because exists is not derived from the
  // other fields.
  all.white34.status = InkPouchStatus::Error;
  all.white34.capacity = InkPouchCapacity::Bottle20l;
  const std::string e = R"({"capacity":"","exists":false,"remain":0,"status":"normal"})";
  EXPECT_EQ(nlohmann::json(all).dump(),
            R"({"black":{"capacity":"pouch_700cc","exists":true,"remain":500,"status":"normal"},"cyan":)" + e +
                R"(,"magenta":)" + e + R"(,"white12":)" + e +
                R"(,"white34":{"capacity":"bottle_20l","exists":false,"remain":0,"status":"error"},"yellow":)" + e +
                "}");
}

}  // namespace
}  // namespace QvBidi::commands
