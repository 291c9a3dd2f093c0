// The log, EEPROM, polyester and firmware commands against the printer
// emulator, each test on its own loopback address: logs through the clients'
// callback forms into a sink, blocks and times round-tripped, firmware parts
// checked by the printer and shown in the next version fetch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "bidi/link/control_client.h"
#include "bidi/link/control_requests.h"
#include "bidi/link/eeprom_commands.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/firmware_update_command.h"
#include "bidi/link/job_client.h"
#include "bidi/link/log_commands.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/polyester_commands.h"
#include "bidi/link/status_commands.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi::commands {
namespace {

using qvr::test::codeOf;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;
using Bytes = std::vector<uint8_t>;
using Json = nlohmann::json;

// Builds a fresh job client for each call, connected over the network to the emulator's address,
// so each Request in these tests opens its own connection.
QvrJobClient client(const PrinterEmulator& printer) {
  return QvrJobClient(std::make_unique<communications::mac::NetworkConnector>(printer.address()));
}

// Sends the emulator an admin "state" operation carrying the "set" values. The ASSERT only leaves
// this helper, so the calling test keeps running after a refused set.
void set(PrinterEmulator& printer, const Json& values) {
  ASSERT_TRUE(printer.admin({{"op", "state"}, {"set", values}}).value("ok", false));
}

// Reads back the emulator's whole state and takes only its "scenario" part, which shows what the
// printer stored from earlier commands.
Json scenario(PrinterEmulator& printer) {
  return printer.admin({{"op", "state"}})["state"]["scenario"];
}

// Random bytes in a file of the emulator's state folder, for it to serve.
Bytes logFile(const PrinterEmulator& printer, const char* name, std::size_t size, unsigned seed) {
  // A fixed seed makes the bytes the same on every run. Each byte keeps the low 8 bits of one
  // 32-bit draw.
  Bytes bytes(size);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the caller points the emulator at it.
  std::ofstream(std::filesystem::path(printer.stateDir()) / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::string pathIn(const PrinterEmulator& printer, const char* name) {
  return (std::filesystem::path(printer.stateDir()) / name).string();
}

TEST(LogsOnTheWire, ReversedPrinterLogReachesTheSinkInOrder) {
  PrinterEmulator printer(loopback(130));
  ASSERT_EQ(printer.problem(), "");
  // 8 << 20 is 8 MiB, so with 64 KiB chunks the printer sends 128 chunks, and "reversed" makes it
  // send them last first.
  const Bytes log = logFile(printer, "printer.log", 8u << 20, 130);
  set(printer,
      {{"printer_log", {{"file", pathIn(printer, "printer.log")}, {"chunk_size", 65536}, {"order", "reversed"}}}});
  Bytes got;
  // The sink collects every piece it is given. Returning true lets the parser carry on.
  FetchLogResponseParser parser([&](const uint8_t* data, std::size_t size) {
    got.insert(got.end(), data, data + size);
    return true;
  });
  // Each command of the answer is handed to the parser as it arrives, so the log is rebuilt while
  // the request is still running.
  client(printer).Request(FetchLog::CreateJob(1301), [&](const Command& c) { parser.OnCommand(c); });
  EXPECT_TRUE(parser.IsComplete());
  // Comparing inside EXPECT_TRUE keeps gtest from printing two 8 MiB vectors when they differ.
  // Only the received size is shown.
  EXPECT_TRUE(got == log) << got.size();

  // Without its last chunk the log never completes.
  set(printer,
      {{"printer_log", {{"file", pathIn(printer, "printer.log")}, {"chunk_size", 65536}, {"drop_last", true}}}});
  // This sink drops the data, because only whether the parser reaches completion is checked.
  FetchLogResponseParser cut([](const uint8_t*, std::size_t) { return true; });
  client(printer).Request(FetchLog::CreateJob(1302), [&](const Command& c) { cut.OnCommand(c); });
  EXPECT_FALSE(cut.IsComplete());

  // A chunk announcing more than it holds.
  set(printer, {{"printer_log", {{"size", 5000}, {"seed", 1}, {"chunk_size", 1024}, {"overlong", 2}}}});
  FetchLogResponseParser bad([](const uint8_t*, std::size_t) { return true; });
  // codeOf turns the thrown error into its code; 1006 is expected from the request or its parser.
  EXPECT_EQ(
      codeOf([&] { client(printer).Request(FetchLog::CreateJob(1303), [&](const Command& c) { bad.OnCommand(c); }); }),
      1006);
}

// One model family, and the response code that the parts-log parser is built to expect for it.
struct PartsLogCase {
  const char* family;
  uint32_t answer;
};

TEST(LogsOnTheWire, PartsLogOverBothChannels) {
  PrinterEmulator printer(loopback(131));
  ASSERT_EQ(printer.problem(), "");
  const Bytes log = logFile(printer, "parts.log", 300000, 131);
  set(printer, {{"parts_logs", {{"2", {{"file", pathIn(printer, "parts.log")}}}}}});
  // This is one hour after the printer's base time. The job form sends it as 3600 seconds, the
  // same value the control form passes directly.
  const SystemTimePoint since = printer_base_time() + std::chrono::hours(1);

  // Runs one fetch with a parser built for the given response code, then checks the header fields
  // and the reassembled bytes against the file.
  auto fetch = [&](uint32_t code, const std::function<void(FetchPartsLogResponseParser&)>& run) {
    Bytes got;
    bool ended = false;
    FetchPartsLogResponseParser parser(code, [&](const uint8_t* data, std::size_t size) {
      // A null data pointer is the parser's end-of-log signal, and it carries no bytes.
      if (data == nullptr) ended = true;
      if (data != nullptr) got.insert(got.end(), data, data + size);
      return true;
    });
    run(parser);
    EXPECT_TRUE(parser.HasResponse());
    EXPECT_TRUE(ended);
    const auto& r = parser.GetResponse();
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.log.identificationCode, "QV7M00000000000001");
    EXPECT_EQ(r.log.serialNumber, "QV7M00000001");
    EXPECT_EQ(r.log.logSize, log.size());
    EXPECT_TRUE(got == log);
  };
  // The same request is made under each model family, and the parser is told the answer code for
  // that family: 97 or 112.
  for (const PartsLogCase& c : {PartsLogCase{"QVR-5", 97}, PartsLogCase{"QVR-7m", 112}}) {
    SCOPED_TRACE(c.family);
    set(printer, {{"model_family", c.family}});
    fetch(c.answer, [&](FetchPartsLogResponseParser& parser) {
      client(printer).Request(
          FetchPartsLog::CreateJob(1310, since, 2),
          [&](unsigned code, const uint8_t* data, std::size_t size) { parser.OnResponsePayload(code, data, size); });
    });
  }
  // The same check runs over the control channel, where the expected code is kResponse rather than
  // a family answer.
  fetch(control::PartsLog::kResponse, [&](FetchPartsLogResponseParser& parser) {
    NetworkControlClient(std::make_unique<communications::mac::NetworkConnector>(printer.address()))
        .Request(control::PartsLog::CreateRequest(3600, 2), [&](unsigned code, const uint8_t* data, std::size_t size) {
          parser.OnResponsePayload(code, data, size);
        });
  });
  // The request carried the printer time and the kind.
  const auto records = printer.log();
  ASSERT_FALSE(records.empty());
  // The first logged request's payload holds 3600 and kind 2, each as a big-endian 32-bit value.
  EXPECT_EQ(records[0]["commands"][0]["payload"], "00000e1000000002");
}

TEST(EepromOnTheWire, ListLoadStoreRoundTrip) {
  PrinterEmulator printer(loopback(132));
  ASSERT_EQ(printer.problem(), "");
  set(printer, {{"ipv4_address_set", "c0a80164ffffff00c0a80101"}});

  const auto list = ListEepromBlocks::ParseResponse(client(printer).Request(ListEepromBlocks::CreateJob(1320)));
  EXPECT_EQ(list.result, 0u);
  ASSERT_EQ(list.blocks.size(), 3u);
  // Block 32785 is listed first, with size 72 and zero in its last field.
  EXPECT_EQ(list.blocks[0], (EepromBlockInfo{32785, 72, 0}));

  const auto loaded =
      LoadEepromBlockData::ParseResponse(client(printer).Request(LoadEepromBlockData::CreateJob(1321, 32785)));
  ASSERT_EQ(loaded.data.size, 72u);
  // The last 12 bytes of the 72-byte block, offsets 60 to 71, are the 12 bytes set in the scenario
  // above.
  EXPECT_EQ(Bytes(loaded.data.data + 60, loaded.data.data + 72),
            (Bytes{0xc0, 0xa8, 0x01, 0x64, 0xff, 0xff, 0xff, 0x00, 0xc0, 0xa8, 0x01, 0x01}));

  // Change a byte and store the block back; the next load shows it.
  Bytes changed(loaded.data.data, loaded.data.data + loaded.data.size);
  // Flipping every bit of the first byte makes the stored block differ from the loaded one.
  changed[0] ^= 0xFF;
  // The loaded block's two header fields are kept, and only the data is replaced.
  const EepromBlockData block(loaded.data.field1, loaded.data.field2, changed.data(), changed.size());
  EXPECT_EQ(StoreEepromBlockData::ParseResponse(client(printer).Request(StoreEepromBlockData::CreateJob(1322, block))),
            0u);
  const auto again =
      LoadEepromBlockData::ParseResponse(client(printer).Request(LoadEepromBlockData::CreateJob(1323, 32785)));
  EXPECT_EQ(again.data.data[0], changed[0]);

  // A store whose checksum no longer matches is refused with the printer's result.
  Qvr2RequestJob refused = StoreEepromBlockData::CreateJob(1324, block);
  // Command 1 carries the block. Flipping the low bit of its last payload byte breaks the checksum
  // that was computed when the job was built.
  refused.commands[1].command.payload.back() ^= 1;
  EXPECT_EQ(StoreEepromBlockData::ParseResponse(client(printer).Request(refused)), 4u);

  // Block 7 is not among the listed blocks, and its load fails with code 3.
  EXPECT_EQ(codeOf([&] {
              LoadEepromBlockData::ParseResponse(client(printer).Request(LoadEepromBlockData::CreateJob(1325, 7)));
            }),
            3);
  set(printer, {{"eeprom_checksum_fault", true}});
  // With the emulator's checksum fault turned on, even a listed block fails to parse, with code
  // 1006.
  EXPECT_EQ(codeOf([&] {
              LoadEepromBlockData::ParseResponse(client(printer).Request(LoadEepromBlockData::CreateJob(1326, 32787)));
            }),
            1006);
}

TEST(PolyesterOnTheWire, TimesRoundTrip) {
  PrinterEmulator printer(loopback(133));
  ASSERT_EQ(printer.problem(), "");
  // Both times are plain second counts from the printer's base time, which is also how the
  // emulator stores them.
  const SystemTimePoint expiration = printer_base_time() + std::chrono::seconds(800000000);
  const SystemTimePoint now = printer_base_time() + std::chrono::seconds(799000000);
  EXPECT_EQ(UpdatePolyesterPrintingExpirationTime::ParseResponse(
                client(printer).Request(UpdatePolyesterPrintingExpirationTime::CreateJob(1330, expiration, now))),
            0u);
  Json kept = scenario(printer)["polyester"];
  EXPECT_EQ(kept["expiration"], 800000000);
  EXPECT_EQ(kept["printer_time"], 799000000);
  // The flag is changed in the stored scenario and written back, so the next fetch reports it
  // without any update command.
  kept["disabled"] = 1;
  set(printer, {{"polyester", kept}});
  const auto r = FetchPolyesterPrintingExpirationTime::ParseResponse(
      client(printer).Request(FetchPolyesterPrintingExpirationTime::CreateJob(1331)));
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.time.expirationTime, expiration);
  EXPECT_EQ(r.time.printerTime, now);
  EXPECT_TRUE(r.time.polyesterDisabled);
}

TEST(FirmwareOnTheWire, PartsCheckedAndVersionsShown) {
  PrinterEmulator printer(loopback(134));
  ASSERT_EQ(printer.problem(), "");
  // A 4 MiB image is filled from a seeded generator, so it is the same on every run.
  Bytes image(4u << 20);
  std::mt19937 random(134);
  for (auto& b : image) b = static_cast<uint8_t>(random());
  const uint32_t version = 0x02030004;
  const qvbidi_firmware_tag parts[] = {{6, 0, version, static_cast<uint32_t>(image.size()), image.data()}};

  const Qvr2RequestJob job = UpdateFirmwareQvrCommand(parts, 1).CreateRequest(1340);
  EXPECT_EQ(UpdateFirmwareQvrCommand::ParseResponse(client(printer).Request(job)), 0u);
  // After the update, the fetched versions show the new value in the two head fields and not in
  // the main board field.
  const auto versions = ParseResponse(FetchFirmwareVersionForQvr7{},
                                      client(printer).Request(CreateRequestJob(1341, FetchFirmwareVersionForQvr7{})));
  EXPECT_EQ(versions.payload.headFirmwareColorA, version);
  EXPECT_EQ(versions.payload.headFirmwareSpecialB, version);
  EXPECT_NE(versions.payload.mainPcbFirmware, version);
  // The emulator records each part it accepted, with its size and the path of the file it wrote.
  const Json received = scenario(printer)["firmware_parts"];
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["size"], image.size());
  EXPECT_EQ(std::filesystem::file_size(received[0]["path"].get<std::string>()), image.size());

  // One data byte changed after the job was built: the checksum fails.
  Qvr2RequestJob tampered = UpdateFirmwareQvrCommand(parts, 1).CreateRequest(1342);
  // Command 1 is the first part's command. One changed byte, at offset 100, no longer matches the
  // checksum already computed into the job.
  tampered.commands[1].command.payload[100] ^= 0x55;
  EXPECT_NE(UpdateFirmwareQvrCommand::ParseResponse(client(printer).Request(tampered)), 0u);
}

}  // namespace
}  // namespace QvBidi::commands
