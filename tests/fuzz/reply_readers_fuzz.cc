// libFuzzer target: the printer wrapper's readers of the printer's replies.
// Byte 0 picks the reader (0 identifiers, 1 versions, 2 schedule time,
// 3 circulation, 4 humidify, 5 the position value of an EEPROM block); the
// rest is the reply. The readers keep to their documented ranges, never
// write past their schedule spans, and read the position block only within
// the size the wrapper demands of it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "apps/wizard/printer/reply_readers.h"
#include "fuzz_support.h"

namespace {

using namespace qvr::wizard;
using qvr::fuzz::fail;

// The largest schedule time: two digits of hour, a clamped minute.
constexpr uint32_t kLargestTime = 99 * 256 + 0xFFFFFF;
// Marks entries a reader must leave alone.
constexpr uint32_t kUntouched = 0xDEADBEEF;

void checkTime(const char* reader, uint32_t time) {
  if (time != kNoTime && time > kLargestTime) fail("%s gave the time %u", reader, time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto [reader, bytes, length] = qvr::fuzz::select(data, size);
  // An exact-size copy, so that a read past the reply is a read past the
  // heap block.
  char* copy = new char[length];
  std::memcpy(copy, bytes, length);
  const std::string_view reply(copy, length);
  {
    // A parsed reply costs a bounded number of bytes per input byte; nothing
    // is sized from a number in the reply.
    qvr::fuzz::AllocationWatch watch(4096 + 64 * length);
    switch (reader % 6) {
      case 0: {
        const Identifiers ids = readIdentifiers(reply);
        if (ids.code.size() > length || ids.serial.size() > length || ids.mac.size() > length) {
          fail("an identifier longer than the reply");
        }
        break;
      }
      case 1: {
        Versions versions;
        versions.fill(kUntouched);
        const uint32_t keys = readVersions(reply, versions);
        // The smallest member, "":0, takes four bytes and a separator.
        if (keys > length / 4) fail("%u keys in %zu bytes", keys, length);
        if (keys == 0 && std::any_of(versions.begin(), versions.end(), [](uint32_t v) { return v != 0; })) {
          fail("a version from a reply without keys");
        }
        break;
      }
      case 2: {
        const uint32_t time = readScheduleTime(reply);
        if (reply.empty() && time != kNoTime) fail("schedule time %u for an empty reply", time);
        checkTime("readScheduleTime", time);
        break;
      }
      case 3: {
        std::array<uint32_t, kCirculationEntries + 1> time;
        std::array<bool, kCirculationEntries + 1> type;
        time.fill(kUntouched);
        type.fill(true);
        const uint32_t count = readCirculation(reply, std::span(time).first<kCirculationEntries>(),
                                               std::span(type).first<kCirculationEntries>());
        if (count > kCirculationEntries || time.back() != kUntouched || !type.back()) {
          fail("readCirculation wrote %u entries", count);
        }
        for (uint32_t i = 0; i < count; ++i) checkTime("readCirculation", time[i]);
        for (std::size_t i = count; i < kCirculationEntries; ++i) {
          if (time[i] != kUntouched) fail("readCirculation wrote entry %zu beyond its count %u", i, count);
        }
        break;
      }
      case 4: {
        std::array<uint32_t, kHumidifyDays + 1> start;
        std::array<uint32_t, kHumidifyDays + 1> stop;
        start.fill(kUntouched);
        stop.fill(kUntouched);
        if (readHumidify(reply, std::span(start).first<kHumidifyDays>(), std::span(stop).first<kHumidifyDays>()) !=
                kHumidifyDays ||
            start.back() != kUntouched || stop.back() != kUntouched) {
          fail("readHumidify left its seven days");
        }
        for (std::size_t i = 0; i < kHumidifyDays; ++i) {
          checkTime("readHumidify start", start[i]);
          checkTime("readHumidify stop", stop[i]);
        }
        break;
      }
      default: {
        // The block as the wrapper accepts it: exactly the size it demands,
        // filled from the reply; resolution and head from its first bytes.
        int resolution = 0, head = 0;
        std::memcpy(&resolution, copy, std::min(length, sizeof resolution));
        if (length > sizeof resolution) {
          std::memcpy(&head, copy + sizeof resolution, std::min(length - sizeof resolution, sizeof head));
        }
        uint8_t* block = new uint8_t[kBlockPositionMin];
        std::memset(block, 0, kBlockPositionMin);
        std::memcpy(block, copy, std::min(length, kBlockPositionMin));
        const std::size_t offset = positionOffset(resolution, head);
        volatile uint8_t x = block[offset];
        (void)x;
        delete[] block;
        // The version text of the same reply.
        (void)versionValue(reply);
        break;
      }
    }
  }
  delete[] copy;
  return 0;
}
