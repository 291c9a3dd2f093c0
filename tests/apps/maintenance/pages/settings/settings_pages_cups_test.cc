// The settings page sets against the printer emulator behind a network queue
// of a private cupsd: what the pages send, in which order, and what they
// show of the printer's state afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "apps/maintenance/app/page_set_table.h"
#include "apps/maintenance/pages/settings/log_pages.h"
#include "apps/maintenance/sheet/wizard_sheet.h"
#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "pages_fixture.h"
#include "support/loopback.h"

namespace qvr::mainte {
namespace {

using qvr::test::loopback;
using Command = std::pair<int, std::string>;  // request code, payload hex

// Each test calls start with its own loopback address. That brings up the emulator, adds a socket
// queue for it to the private cupsd, selects that queue in the sheet by its info string and makes
// a scratch folder. TearDown removes the folder and stops the emulator before the daemon fixture's
// own teardown runs.
class SettingsOnPrinter : public test::CupsTest {
 protected:
  // Starts the emulator on `address` behind a queue the sheet then uses.
  void start(const std::string& address, const std::string& scenario = "") {
    emulator_ = std::make_unique<test::PrinterEmulator>(address, std::vector<std::string>{}, scenario);
    ASSERT_EQ(emulator_->problem(), "");
    const std::string info = "Settings " + address;
    ASSERT_TRUE(daemon_->addQueue("QVR7m_Settings", "socket://" + address + ":9100", "Vantor QVR-7m", info))
        << daemon_->problem();
    // The shared sheet state is reset before the printer is chosen, so no earlier test's choice
    // carries over.
    NSWizardSheet::resetStateForTest();
    NSWizardSheet().setPrinter(info);
    folder_ = std::filesystem::temp_directory_path() / ("qvr_settings_cups_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    emulator_.reset();
    test::CupsTest::TearDown();
  }

  // The commands sent since the last call, in order, without the requests
  // for maintenance mode.
  std::vector<Command> sent() {
    std::vector<Command> out;
    for (const auto& record : emulator_->log()) {
      for (const auto& c : record.value("commands", nlohmann::json::array())) {
        // A command's payload field is used if present, else its head field, else an empty string.
        out.emplace_back(c["code"].get<int>(), c.value("payload", c.value("head", std::string())));
      }
    }
    // Clearing the log means each call returns only the traffic since the previous call, so some
    // tests call sent() just to throw away earlier reads.
    emulator_->clearLog();
    return out;
  }
  // Returns the first command with the code, or -1. Tests compare these indices to check the order
  // in which commands were sent.
  static int indexOf(const std::vector<Command>& commands, int code) {
    for (size_t i = 0; i < commands.size(); ++i) {
      if (commands[i].first == code) return static_cast<int>(i);
    }
    return -1;
  }
  void setState(const nlohmann::json& values) {
    ASSERT_TRUE(emulator_->admin({{"op", "state"}, {"set", values}}).value("ok", false));
  }
  std::string writeLog(size_t size, const std::string& name = "printer-side.log") {
    std::vector<char> bytes(size);
    // A fixed seed gives the same log bytes on every run.
    std::mt19937 random(7);
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // The names in the test's folder, sorted, but for the logs the emulator
  // sends ("printer-side...").
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      const std::string name = entry.path().filename();
      // Logs the emulator serves are left out, so only files the pages wrote are counted.
      if (!name.starts_with("printer-side")) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<test::PrinterEmulator> emulator_;
  std::filesystem::path folder_;
};

TEST_F(SettingsOnPrinter, IpManualSendsTheMethodBeforeTheAddresses) {
  start(loopback(222));
  uint8_t assign = 9;
  // A return of 0 means the read succeeded, and the value read is what the IP page set is given.
  ASSERT_EQ(NSWizardSheet().getAssign(assign), 0);
  test::PagesWindow w;
  w.show(pageSetFactory(kIpPagesId)({assign}));
  w.next();
  ASSERT_EQ(w.step(), 1);
  EXPECT_EQ(w.text("text2Address"), "192.168.0.10");
  EXPECT_EQ(w.text("text2Mask"), "255.255.255.0");
  EXPECT_EQ(w.text("text2Gateway"), "192.168.0.1");
  // Reaching step 1 has already sent the method command (code 76), and its first four payload
  // bytes are zero on this path.
  std::vector<Command> commands = sent();
  const int method = indexOf(commands, 76);
  ASSERT_GE(method, 0);
  EXPECT_EQ(commands[method].second.substr(0, 8), "00000000");

  w.next();
  // The manual path skips step 2, the host-name step, and goes straight to step 3.
  ASSERT_EQ(w.step(), 3);
  commands = sent();
  ASSERT_GE(indexOf(commands, 65), 0);
  EXPECT_EQ(commands[indexOf(commands, 65)].second, "c0a8000affffff00c0a80001");

  // What the printer holds now shows after Back.
  setState({{"ipv4_address_set", "0A000005FFFF00000A000001"}});
  w.back();
  EXPECT_EQ(w.step(), 1);
  EXPECT_EQ(w.text("text2Address"), "10.0.0.5");
  EXPECT_EQ(w.text("text2Mask"), "255.255.0.0");
  EXPECT_TRUE(w.alerts().empty());
}

TEST_F(SettingsOnPrinter, IpAutomaticSendsTheFilteredHostName) {
  start(loopback(223));
  test::PagesWindow w;
  w.show(pageSetFactory(kIpPagesId)({0}));
  // Button 1 takes the path that leads to the host-name step, step 2.
  w.find<QButtonGroup>("matrix1Select")->button(1)->click();
  w.next();
  ASSERT_EQ(w.step(), 2);
  EXPECT_EQ(w.text("text3Hostname"), "QVR7M-000001");
  // The underscore and the space are dropped by the host-name filter, so the printer receives
  // "host1a".
  w.retype("text3Hostname", "host_1 a");
  w.next();
  EXPECT_EQ(w.step(), 3);
  const std::vector<Command> commands = sent();
  const int method = indexOf(commands, 76), name = indexOf(commands, 74);
  ASSERT_GE(method, 0);
  // The host name (code 74) goes out after the method, whose payload here starts 00000001 instead
  // of the manual path's 00000000.
  ASSERT_GT(name, method);
  EXPECT_EQ(commands[method].second.substr(0, 8), "00000001");
  EXPECT_EQ(commands[name].second.substr(0, 12), "686f73743161");  // "host1a"
  EXPECT_TRUE(w.alerts().empty());
}

TEST_F(SettingsOnPrinter, CirculationSetsTheClockThenTheScheduleAndShowsItAgain) {
  start(loopback(224));
  {
    test::PagesWindow w;
    w.show(pageSetFactory(kCircPagesId)({}));
    EXPECT_EQ(w.text("text2Sche1"), "");  // the emulator's empty schedule
    w.find<QButtonGroup>("matrix1Schedule")->button(0)->click();
    w.next();
    ASSERT_EQ(w.step(), 1);
    const char* times[] = {"1800", "0000", "0300", "0600", "0900", "1200"};
    // Times are typed as four digits with no colon; they come back in HH:MM form.
    for (int i = 0; i < 6; ++i) w.type(("text2Sche" + std::to_string(i + 1)).c_str(), times[i]);
    w.find<QButtonGroup>("matrix2Long")->button(0)->click();  // 18:00
    sent();
    w.next();
    EXPECT_EQ(w.step(), 2);
    EXPECT_TRUE(w.alerts().empty());
    const std::vector<Command> commands = sent();
    ASSERT_GE(indexOf(commands, 128), 0);
    // The schedule (code 130) is sent only after the clock (code 128).
    EXPECT_GT(indexOf(commands, 130), indexOf(commands, 128));
  }
  // A fresh window reads the schedule back from the printer. The times come back in time order,
  // 00:00 first and 18:00 sixth, and the long choice stays on 18:00, now id 5.
  test::PagesWindow again;
  again.show(pageSetFactory(kCircPagesId)({}));
  EXPECT_EQ(again.text("text2Sche1"), "00:00");
  EXPECT_EQ(again.text("text2Sche6"), "18:00");
  EXPECT_EQ(again.find<QButtonGroup>("matrix2Long")->checkedId(), 5);
}

// Next on the first step, untouched, acts on the switch-on shown: the time
// step follows and the printer's schedule is not reset.
TEST_F(SettingsOnPrinter, ScheduleTasksUntouchedGoToTheTimesAndSendNothing) {
  start(loopback(229));
  for (int id : {kCircPagesId, kHumidPagesId}) {
    SCOPED_TRACE(id);
    test::PagesWindow w;
    w.show(pageSetFactory(id)({}));
    sent();  // the schedule read
    w.next();
    EXPECT_EQ(w.step(), 1);
    EXPECT_TRUE(w.alerts().empty());
    // Next on an untouched first step sends nothing, so the printer's schedule stays as it was.
    EXPECT_TRUE(sent().empty());
  }
}

TEST_F(SettingsOnPrinter, HumidifySendsTheClockThenTheWeekAndShowsItAgain) {
  start(loopback(225));
  {
    test::PagesWindow w;
    w.show(pageSetFactory(kHumidPagesId)({}));
    w.find<QButtonGroup>("matrix1Schedule")->button(0)->click();
    w.next();
    ASSERT_EQ(w.step(), 1);
    // Only day 2 is ticked and given a start and stop time.
    w.click("check2Day2");
    w.type("text2Start2", "1830");
    w.type("text2Stop2", "1900");
    sent();
    w.next();
    ASSERT_EQ(w.step(), 2);
    const std::vector<Command> commands = sent();
    const int clock = indexOf(commands, 128), week = indexOf(commands, 153);
    ASSERT_GE(clock, 0);
    ASSERT_GT(week, clock);
    // Monday's slot (weekday 1) carries hour 18, minute 30.
    EXPECT_NE(commands[week].second.substr(32, 16).find("121e"), std::string::npos) << commands[week].second;
    EXPECT_EQ(w.find<QButtonGroup>("matrix3Extension")->checkedId(), 0);  // level 1 read
    // Button 2 is the choice that the emulator then records as level 3.
    w.find<QButtonGroup>("matrix3Extension")->button(2)->click();
    w.next();
    EXPECT_EQ(w.step(), 3);
    EXPECT_TRUE(w.alerts().empty());
  }
  // The level is read from the emulator's own state once the window is gone.
  EXPECT_EQ(emulator_->admin({{"op", "state"}})["state"]["scenario"]["humidify_extension"], 3);
  test::PagesWindow again;
  again.show(pageSetFactory(kHumidPagesId)({}));
  EXPECT_EQ(again.text("text2Start2"), "18:30");
  EXPECT_EQ(again.text("text2Stop2"), "19:00");
  // Days that were not ticked read back empty.
  EXPECT_EQ(again.text("text2Start1"), "");
}

TEST_F(SettingsOnPrinter, LogDownloadWritesThePrinterLogByteForByte) {
  start(loopback(226));
  // Three MiB served in 64 KiB chunks is 48 chunks.
  const std::string log = writeLog(3u << 20);
  setState({{"printer_log", {{"file", log}, {"chunk_size", 65536}}}});
  test::PagesWindow w;
  w.show(pageSetFactory(kLogPagesId)({}));
  // Setting the folder field directly bypasses the folder chooser.
  w.find<QLineEdit>("text1File")->setText(QString::fromStdString(folder_.string()));
  // The umask is 027 only around Next, so the new file's mode is 0666 with 027 masked off, that is
  // 0640.
  const mode_t umask = ::umask(027);
  w.next();
  ::umask(umask);
  ASSERT_EQ(w.step(), 1);
  EXPECT_EQ(w.find<QProgressBar>("progress2Log")->value(), kLogProgressMax);
  // EXPECT_TRUE on the comparison avoids printing both multi-megabyte strings if they differ.
  EXPECT_TRUE(contents(LogPages::logFilePath()) == contents(log));
  // The mode of any new file: 0666 less the umask.
  EXPECT_EQ(std::filesystem::status(LogPages::logFilePath()).permissions(), std::filesystem::perms(0640));
  // Only the name built from serial "A0000000" and the clock's minute is present, with no
  // temporary file beside it.
  EXPECT_EQ(names(), std::vector<std::string>{"QVR-7m_xxxx0000_261214_2145.log"});
}

// A second download in the same minute has the same name. Cut off before its
// last chunk, it says so and leaves the first log byte for byte; whole, it
// replaces it. In a new minute a cut download leaves nothing. No temporary
// file stays after any of them, after Back or once the window is gone.
TEST_F(SettingsOnPrinter, FailedDownloadKeepsTheEarlierLogAndLeavesNoTemporaryFile) {
  start(loopback(230));
  // One MiB in 64 KiB chunks is 16 chunks.
  const std::string log = writeLog(1u << 20);
  setState({{"printer_log", {{"file", log}, {"chunk_size", 65536}}}});
  const std::string first = contents(log);
  const std::string name = "QVR-7m_xxxx0000_261214_2145.log";
  const std::vector<std::string> files{name};
  {
    test::PagesWindow w;
    w.show(pageSetFactory(kLogPagesId)({}));
    w.find<QLineEdit>("text1File")->setText(QString::fromStdString(folder_.string()));
    w.next();
    ASSERT_TRUE(contents(LogPages::logFilePath()) == first);

    // drop_last cuts the transfer before its last chunk.
    setState({{"printer_log", {{"file", log}, {"chunk_size", 65536}, {"drop_last", true}}}});
    w.back();
    // Back keeps the folder that was chosen.
    EXPECT_EQ(w.text("text1File"), folder_.string());
    w.next();
    // The label shows the failure key itself, and the progress bar falls back to 0.
    EXPECT_EQ(w.text("label2Message"), "IDS_LOG2_FAILED");
    EXPECT_EQ(w.find<QProgressBar>("progress2Log")->value(), 0);
    // The cut download left the first log unchanged and left no other file.
    EXPECT_TRUE(contents(folder_ / name) == first);
    EXPECT_EQ(names(), files);

    // A 1000-byte log, downloaded whole in the same minute, replaces the first one under the same
    // name.
    const std::string second = writeLog(1000, "printer-side-2.log");
    setState({{"printer_log", {{"file", second}, {"chunk_size", 65536}}}});
    w.back();
    w.next();
    EXPECT_EQ(w.text("label2Message"), (folder_ / name).string() + "\nIDS_LOG2_3");
    EXPECT_TRUE(contents(folder_ / name) == contents(second));
    EXPECT_EQ(names(), files);

    // 100-byte chunks split the 1000-byte log into ten, and the last is dropped. The clock moves
    // on 60 s, so the name's minute changes from 2145 to 2146.
    setState({{"printer_log", {{"file", second}, {"chunk_size", 100}, {"drop_last", true}}}});
    w.services().clock.advance(60);
    w.back();
    w.next();
    EXPECT_EQ(LogPages::logFilePath(), (folder_ / "QVR-7m_xxxx0000_261214_2146.log").string());
    EXPECT_EQ(w.text("label2Message"), "IDS_LOG2_FAILED");
    // The cut download under the new name leaves no file at all.
    EXPECT_EQ(names(), files);
    w.back();
    // Neither Back nor closing the window brings back a temporary file.
    EXPECT_EQ(names(), files);
  }
  EXPECT_EQ(names(), files);
}

TEST_F(SettingsOnPrinter, LogFileStaysInTheChosenFolderWhateverTheSerial) {
  start(loopback(227));
  // Serial "../../x" becomes the part "___x", so the path still lies directly in the chosen
  // folder.
  setState({{"identity", {{"digits_18_code", "QV7M00000000000001"}, {"serial_number", "../../x"}}},
            {"printer_log", {{"size", 1000}, {"seed", 3}}}});
  test::PagesWindow w;
  w.show(pageSetFactory(kLogPagesId)({}));
  w.find<QLineEdit>("text1File")->setText(QString::fromStdString(folder_.string()));
  w.next();
  ASSERT_EQ(w.step(), 1);
  EXPECT_EQ(LogPages::logFilePath(), (folder_ / "QVR-7m_xxxx___x_261214_2145.log").string());
  // The emulator serves a 1000-byte log from the given size and seed.
  EXPECT_EQ(std::filesystem::file_size(LogPages::logFilePath()), 1000u);
}

TEST_F(SettingsOnPrinter, RefusalsShowTheirAlertAndKeepTheStep) {
  start(loopback(228));
  // The printer refuses its clock: no schedule goes out.
  test::PagesWindow circ;
  circ.show(pageSetFactory(kCircPagesId)({}));
  circ.find<QButtonGroup>("matrix1Schedule")->button(0)->click();
  circ.next();
  const char* times[] = {"0000", "0300", "0600", "0900", "1200", "1800"};
  for (int i = 0; i < 6; ++i) circ.type(("text2Sche" + std::to_string(i + 1)).c_str(), times[i]);
  circ.find<QButtonGroup>("matrix2Long")->button(0)->click();
  // The printer answers the clock command (code 128) with result 19.
  emulator_->addFault({{"channel", "job"}, {"kind", "result"}, {"code", 128}, {"value", 19}});
  sent();
  circ.next();
  EXPECT_EQ(circ.step(), 1);
  // The step stays at 1 and the alert carries the printer's code.
  EXPECT_EQ(circ.alerts(), (std::vector<std::string>{"IDS_ERR_TIME|Error code : 19"}));
  // No schedule (code 130) goes out after the clock is refused.
  EXPECT_EQ(indexOf(sent(), 130), -1);

  // An extension level that cannot be read leaves no level chosen; Next
  // then sends level 0, which the interface refuses.
  emulator_->clearFaults();
  // The reply to code 156 is cut, so the extension level cannot be read.
  emulator_->addFault({{"channel", "job"}, {"kind", "cut"}, {"code", 156}});
  test::PagesWindow humid;
  humid.show(pageSetFactory(kHumidPagesId)({}));
  // Button 1 goes straight to the extension step, step 2, without the times step.
  humid.find<QButtonGroup>("matrix1Schedule")->button(1)->click();
  humid.next();
  ASSERT_EQ(humid.step(), 2);
  EXPECT_EQ(humid.find<QButtonGroup>("matrix3Extension")->checkedId(), -1);
  humid.next();
  EXPECT_EQ(humid.step(), 2);
  // Next with no level chosen keeps step 2 and shows IDS_ERR_BUG with code 1000.
  EXPECT_EQ(humid.alerts(), (std::vector<std::string>{"IDS_ERR_BUG|Error code : 1000"}));

  // The identifiers cannot be read: no log file is made.
  emulator_->clearFaults();
  // Code 108 is answered with result 6, so the identifiers used for the file name cannot be read.
  emulator_->addFault({{"channel", "job"}, {"kind", "result"}, {"code", 108}, {"value", 6}});
  test::PagesWindow log;
  log.show(pageSetFactory(kLogPagesId)({}));
  log.find<QLineEdit>("text1File")->setText(QString::fromStdString(folder_.string()));
  log.next();
  EXPECT_EQ(log.step(), 0);
  EXPECT_EQ(log.alerts(), (std::vector<std::string>{"IDS_ERR_DEVICE|Error code : 6"}));
  // The step stays at 0 and the folder is still empty, so no log file was made.
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
}  // namespace qvr::mainte
