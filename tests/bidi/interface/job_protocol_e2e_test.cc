// The job protocol end to end through each kind of print queue: both socket
// queues of a private cupsd and the USB queue whose device relays to the
// printer; and the device identifier by SNMP and by USB.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/interface/control_rows.h"
#include "bidi/interface/e2e_printer.h"
#include "support/loopback.h"

namespace qvr::test {
namespace {

using Json = nlohmann::json;

// Chunk callback for qvbidi_fetch_log: user is the vector that collects the bytes; a null chunk
// adds nothing, and every call returns true.
bool appendBytes(void* user, const uint8_t* data, size_t size) {
  auto& bytes = *static_cast<std::vector<uint8_t>*>(user);
  if (data != nullptr) bytes.insert(bytes.end(), data, data + size);
  return true;
}

// A missing file reads as an empty vector, so the image comparison fails instead of throwing.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class JobProtocolE2e : public E2eTest {};

TEST_F(JobProtocolE2e, RepresentativeOperationsOnEveryQueue) {
  // An empty problem text means the printer's setup succeeded; every later step depends on it.
  E2ePrinter printer(daemon(), loopback(108));
  ASSERT_EQ(printer.problem(), "");
  std::vector<uint8_t> log(70000);
  // 70000 bytes of i*13%253 fill 17 chunks of 4096 and a last one of 368; the emulator is told to
  // serve them in reversed order, and the check below still wants the bytes in file order.
  for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<uint8_t>(i * 13 % 253);
  const std::string logPath = printer.emulator().stateDir() + "/printer-log.bin";
  std::ofstream(logPath, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), log.size());
  printer.emulator().admin(
      {{"op", "state"}, {"set", {{"printer_log", {{"file", logPath}, {"chunk_size", 4096}, {"order", "reversed"}}}}}});

  const StatusVector realtime = statusVector("RealtimeStatus", "full");
  qvbidi_circulation_schedule_tag circulation{};
  circulation.count = 2;
  circulation.entries[0] = {3, 15, QVBIDI_CIRCULATION_NORMAL};
  circulation.entries[1] = {22, 45, QVBIDI_CIRCULATION_LONG};
  std::vector<uint8_t> image(5000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 % 256);

  int updates = 0;
  for (const PrinterPath& path : printer.queuePaths()) {
    SCOPED_TRACE(path.name);
    qvbidi_error_tag error{};
    EXPECT_EQ(takeText(qvbidi_fetch_realtime_status(path.handle, &error)).text, realtime.json);
    EXPECT_EQ(takeBytes(qvbidi_fetch_realtime_status_raw(path.handle, &error)).bytes, realtime.bytes);
    EXPECT_EQ(error.code, 0);

    // The minute differs per queue, 15 plus the path name's length, so reading back proves this
    // path's own write: a three-letter name gives 18 and the text
    // {"03:18":"normal","22:45":"long"}.
    circulation.entries[0].minute = static_cast<uint8_t>(15 + path.name.size());
    qvbidi_update_circulation_schedule(path.handle, circulation, &error);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(takeText(qvbidi_fetch_circulation_schedule(path.handle, &error)).text,
              R"({"03:)" + std::to_string(circulation.entries[0].minute) + R"(":"normal","22:45":"long"})");

    std::vector<uint8_t> received;
    qvbidi_fetch_log(path.handle, appendBytes, &received, &error);
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(received == log) << received.size() << " bytes";

    const qvbidi_eeprom_block_list_tag list = qvbidi_list_eeprom_blocks(path.handle, &error);
    ASSERT_GT(list.count, 0u);
    // The first listed block's value1 is the id to load; the list's items are freed before the
    // load.
    const uint32_t id = list.items[0].value1;
    qvbidi_free_eeprom_block_info(list.items);
    qvbidi_eeprom_block_data_tag* block = qvbidi_load_eeprom_block_data(path.handle, id, &error);
    ASSERT_NE(block, nullptr) << error.code;
    EXPECT_GT(block->size, 0u);
    qvbidi_free_eeprom_block_data(block);

    const qvbidi_firmware_tag part{1, 0, 0x01020304, static_cast<uint32_t>(image.size()), image.data()};
    qvbidi_update_firmware(path.handle, &part, 1, &error);
    EXPECT_EQ(error.code, 0);
    const Json parts = printer.emulator().admin({{"op", "state"}})["state"]["scenario"]["firmware_parts"];
    // The emulator keeps every firmware part it received, so after each queue the list is one
    // longer and its last entry is this queue's part.
    ASSERT_EQ(parts.size(), static_cast<std::size_t>(++updates));
    EXPECT_EQ(parts.back()["type"], 1);
    EXPECT_EQ(parts.back()["version"], 0x01020304);
    EXPECT_EQ(fileBytes(parts.back()["path"]), image);

    // Every request went over the path's own channel, as sent.
    const std::string channel = path.handle == printer.usbQueue().handle ? "usb" : "job";
    const auto records = printer.emulator().log();
    printer.emulator().clearLog();
    // Eight records, one for each protocol call made above; clearing the log lets the next queue
    // count from zero.
    EXPECT_EQ(records.size(), 8u);
    for (const Json& record : records) {
      EXPECT_EQ(record["channel"], channel);
      EXPECT_EQ(record["violations"], Json::array());
    }
  }
}

TEST_F(JobProtocolE2e, DeviceIdentifierByUsb) {
  E2ePrinter printer(daemon(), loopback(111));
  ASSERT_EQ(printer.problem(), "");
  qvbidi_error_tag error{};
  // The USB queue's answer must equal the printer's own identifier, and the handle reports
  // interface 1.
  EXPECT_EQ(takeText(qvbidi_get_ieee1284_device_id(printer.usbQueue().handle, &error)).text, printer.deviceId());
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(qvbidi_get_connection_interface(printer.usbQueue().handle, &error), 1);
  // The identifier is the device's own answer: no job went to the printer.
  EXPECT_TRUE(printer.emulator().log().empty());
}

TEST_F(JobProtocolE2e, DeviceIdentifierBySnmp) {
  // Without SNMP the test is skipped with the reason given.
  if (const std::string reason = snmpSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
  const Json scenario = {{"device_id", "MFG:Vantor;MDL:QVR-7m;CMD:QVR2;CLS:PRINTER;DES:E2E 112;"}};
  E2ePrinter printer(daemon(), loopback(112), scenario, true);
  ASSERT_EQ(printer.problem(), "");
  for (const PrinterPath& path : printer.networkPaths()) {
    SCOPED_TRACE(path.name);
    qvbidi_error_tag error{};
    EXPECT_EQ(takeText(qvbidi_get_ieee1284_device_id(path.handle, &error)).text, scenario["device_id"]);
    EXPECT_EQ(error.code, 0);
    // Network paths report interface 2, against 1 for the USB queue.
    EXPECT_EQ(qvbidi_get_connection_interface(path.handle, &error), 2);
  }
  // Neither the control nor the job channel was opened while the identifiers were read.
  for (const char* channel : {"control", "job"}) EXPECT_EQ(printer.connections(channel), 0) << channel;
}

}  // namespace
}  // namespace qvr::test
