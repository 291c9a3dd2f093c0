// Printers that misbehave without end, against the link's deadlines and
// memory limits: each row a fault of the printer emulator, the client form
// it meets, the error it must end with, and the time and peak memory the
// request must stay within. The deadlines are shortened for the test; the
// time bounds only tell an ending request from one that waits without end,
// with room for a loaded machine.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bidi/link/answer_limits.h"
#include "bidi/link/control_client.h"
#include "bidi/link/error.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/job_client.h"
#include "bidi/link/network_connector.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;
using namespace std::chrono_literals;

constexpr auto kProgressDeadline = 1000ms;
constexpr auto kWriteStall = 500ms;
constexpr int kTimeout = static_cast<int>(ErrorCode::Timeout);
constexpr int kIncorrect = static_cast<int>(ErrorCode::IncorrectResponse);
constexpr int kSendFailed = static_cast<int>(ErrorCode::CommunicationError);
constexpr long kMiB = 1 << 20;

enum class Form { JobVector, JobCommandWalk, JobPayloadWalk, ControlPlain, ControlChunked, JobLargeRequest };

struct Row {
  const char* name;
  Form form;
  Json fault;  // without its channel
  int code;    // 0: the answer arrives
  std::chrono::milliseconds within;
  long peakMiB;  // growth of the resident peak over the request
};

// The process's resident memory: the peak since the last reset, and now.
long statusKiB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

Qvr2RequestJob maintenanceJob(uint32_t id, std::size_t payload = 8) {
  return {{0x0C, 'C', id}, {{{22, std::vector<uint8_t>(payload, 0)}, 1}}, {0, id}};
}

// Runs the row's request and returns its error code (a control time-out as
// 1005, as the flat interface reports it).
int request(const PrinterEmulator& printer, Form form, const Qvr2RequestJob& job) {
  auto connector = [&] { return std::make_unique<communications::mac::NetworkConnector>(printer.address()); };
  return qvr::test::codeOf([&] {
    try {
      switch (form) {
        case Form::JobVector:
        case Form::JobLargeRequest:
          QvrJobClient(connector()).Request(job);
          break;
        case Form::JobCommandWalk:
          QvrJobClient(connector()).Request(job, CommandCallback([](const Command&) {}));
          break;
        case Form::JobPayloadWalk:
          QvrJobClient(connector()).Request(job, PayloadCallback([](unsigned, const uint8_t*, std::size_t) {}));
          break;
        case Form::ControlPlain:
          NetworkControlClient(connector()).Request(control::Request{7, {0, 0, 0, 0}});
          break;
        case Form::ControlChunked:
          NetworkControlClient(connector()).Request(control::Request{11, std::vector<uint8_t>(8, 0)},
                                                    [](unsigned, const uint8_t*, std::size_t) {});
          break;
      }
    } catch (const communications::TimeoutException&) {
      throw Error::Timeout(nullptr);
    }
  });
}

bool isControl(Form form) {
  return form == Form::ControlPlain || form == Form::ControlChunked;
}

class MisbehavingPrinter : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = setLinkDeadlines({kProgressDeadline, kWriteStall}); }
  void TearDown() override { setLinkDeadlines(saved_); }

  // Each row against one emulator on address: the request ends with the
  // row's code within its time and peak memory.
  void run(const std::string& address, const std::vector<Row>& rows) {
    PrinterEmulator printer(address);
    ASSERT_EQ(printer.problem(), "");
    uint32_t id = 0x4700;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      Json fault = row.fault;
      fault["channel"] = isControl(row.form) ? "control" : "job";
      printer.clearFaults();
      printer.addFault(fault);
      const auto job = maintenanceJob(++id, row.form == Form::JobLargeRequest ? 24 * kMiB : 8);
      resetPeak();
      const long before = statusKiB("VmRSS");
      const auto start = Clock::now();
      const int code = request(printer, row.form, job);
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      EXPECT_EQ(code, row.code) << took.count() << " ms";
      EXPECT_LE(took, row.within);
      EXPECT_LE(statusKiB("VmHWM") - before, row.peakMiB * 1024);
    }
  }

  LinkDeadlines saved_;
};

const Json kTrickle = {{"kind", "trickle"}, {"bytes", 1}, {"pause", 0.02}};
const Json kFlood64 = {{"kind", "huge_length"}, {"flood", 64 * kMiB}, {"seconds", 5}};
const Json kFlood4 = {{"kind", "huge_length"}, {"flood", 4 * kMiB}, {"seconds", 5}};
// 4 MiB in 128 KiB pieces: more than the plain control parse may hold.
const Json kSlowLarge = {{"kind", "trickle"}, {"size", 4 * kMiB}, {"bytes", kMiB / 8}, {"pause", 0.05}};

TEST_F(MisbehavingPrinter, SendToAPrinterThatStopsReadingFails) {
  run(loopback(240), {
                         {"stops reading a large request", Form::JobLargeRequest,
                          {{"kind", "stop_reading"}, {"bytes", 4096}}, kSendFailed, 6000ms, 160},
                     });
}

TEST_F(MisbehavingPrinter, JobAnswersWithoutProgressTimeOut) {
  run(loopback(241), {
                         {"trickle, vector", Form::JobVector, kTrickle, kTimeout, 6000ms, 40},
                         {"trickle, payload walk", Form::JobPayloadWalk, kTrickle, kTimeout, 6000ms, 40},
                         {"garbage, vector", Form::JobVector, {{"kind", "garbage"}}, kTimeout, 6000ms, 40},
                         {"garbage, command walk", Form::JobCommandWalk, {{"kind", "garbage"}}, kTimeout, 6000ms, 40},
                         {"foreign jobs, vector", Form::JobVector, {{"kind", "foreign_jobs"}}, kTimeout, 6000ms, 40},
                         {"foreign jobs, payload walk", Form::JobPayloadWalk, {{"kind", "foreign_jobs"}}, kTimeout,
                          6000ms, 40},
                         {"empty wrappers, vector", Form::JobVector, {{"kind", "empty_wrappers"}}, kTimeout, 6000ms,
                          40},
                     });
}

// An answer that takes longer than the progress deadline but brings each
// mebibyte in a sixth of it: 8 MiB in 256 KiB pieces every 0.1 s, against a
// deadline of 2.4 s. A scheduler that stretches the emulator's pauses
// several times over (an oversubscribed test run) still lands a mebibyte in
// time, and the whole answer only grows longer than the deadline.
TEST_F(MisbehavingPrinter, SlowLargeAnswersThatProgressArrive) {
  setLinkDeadlines({2400ms, kWriteStall});
  const Json slow = {{"kind", "trickle"}, {"size", 8 * kMiB}, {"bytes", kMiB / 4}, {"pause", 0.1}};
  run(loopback(242), {
                         {"vector", Form::JobVector, slow, 0, 20000ms, 64},
                         {"command walk", Form::JobCommandWalk, slow, 0, 20000ms, 64},
                         {"payload walk", Form::JobPayloadWalk, slow, 0, 20000ms, 64},
                         {"control, chunked", Form::ControlChunked, slow, 0, 20000ms, 64},
                     });
}

TEST_F(MisbehavingPrinter, AnnouncedLengthsDoNotDecideMemory) {
  run(loopback(243), {
                         {"4 GB announced, vector", Form::JobVector, kFlood64, kIncorrect, 3000ms, 40},
                         {"4 GB announced, command walk", Form::JobCommandWalk, kFlood64, kIncorrect, 3000ms, 40},
                         {"4 GB announced, payload walk streams", Form::JobPayloadWalk, kFlood4, kTimeout, 6000ms, 40},
                         {"control, 4 GB announced", Form::ControlPlain, kFlood64, kIncorrect, 3000ms, 40},
                         {"control, 4 GB announced, chunked streams", Form::ControlChunked, kFlood4, kTimeout, 6000ms,
                          40},
                         {"control, 4 MiB past its limit", Form::ControlPlain, kSlowLarge, kIncorrect, 3000ms, 40},
                     });
}

TEST_F(MisbehavingPrinter, ControlAnswersWithoutProgressTimeOut) {
  run(loopback(244), {
                         {"trickle", Form::ControlPlain, kTrickle, kTimeout, 6000ms, 40},
                         {"garbage", Form::ControlPlain, {{"kind", "garbage"}}, kTimeout, 6000ms, 40},
                         {"garbage, chunked", Form::ControlChunked, {{"kind", "garbage"}}, kTimeout, 6000ms, 40},
                     });
}

}  // namespace
}  // namespace QvBidi
