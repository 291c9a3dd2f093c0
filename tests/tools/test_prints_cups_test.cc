// The test prints reach a printer unchanged: each name sent with the
// resource sender to a private cupsd queue on a socket:// device arrives at
// the loopback sink byte for byte as the built file; names that would leave
// the resource folder, or name nothing, send nothing.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cups/cupsd_fixture.h"
#include "qvr7m_printers.h"
#include "support/loopback.h"

namespace qvr {
namespace {

using qvr::test::loopback;

// Receipts are compared by index with this list, so jobs must reach the sink in the order they are
// sent here.
constexpr const char* kNames[] = {
    "ColorAdjustColor", "ColorAdjustWhite", "ColorAdjustSpecial", "FireColor1",     "FireColor2",     "FireWhite1",
    "FireWhite2",       "FireSpecial1",     "FireSpecial2",       "SameColor",      "SameWhite",      "SameSpecial",
    "SetPosColor1",     "SetPosColor2",     "SetPosSpecial1",     "SetPosSpecial2", "PlatenFeeding1", "PlatenFeeding2",
};

// The trailing slash matters because print names are appended to this path directly.
constexpr const char* kResources = QVR7M_BINARY_DIR "/resources/";

// A file that cannot be opened yields an empty vector, which the caller treats as missing build
// output.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TestPrintsCupsTest : public test::CupsTest {
 protected:
  // The resource folder is set before the base fixture starts and cleared only after it stops, so
  // it covers the whole test.
  void SetUp() override {
    ::setenv("QVR7M_RESOURCE_DIR", kResources, 1);
    test::CupsTest::SetUp();
  }
  void TearDown() override {
    test::CupsTest::TearDown();
    ::unsetenv("QVR7M_RESOURCE_DIR");
  }
};

TEST_F(TestPrintsCupsTest, EveryPrintArrivesAsBuilt) {
  // Each test uses its own host number (76, 77), so the two sinks never share an address.
  test::LoopbackSink sink(loopback(76));
  ASSERT_TRUE(sink.listening());
  // "snmp=false" stops the CUPS socket backend from sending SNMP queries to the sink, which only
  // takes print data.
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Maintenance", "socket://" + loopback(76) + "?snmp=false", "Vantor QVR-7m"))
      << daemon_->problem();

  for (const char* name : kNames) ASSERT_EQ(QVR_SendResource("QVR7m_Maintenance", name), 0) << name;
  // Every job must finish before the sink's receipts are counted.
  ASSERT_TRUE(daemon_->waitForJobs(std::chrono::seconds(60)));
  ASSERT_TRUE(sink.waitFor(std::size(kNames)));
  const auto received = sink.received();
  ASSERT_EQ(received.size(), std::size(kNames));
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    const std::vector<uint8_t> built = readFile(std::string(kResources) + kNames[i] + ".zeq7");
    ASSERT_FALSE(built.empty()) << kNames[i];
    EXPECT_TRUE(received[i] == built) << kNames[i] << ": " << received[i].size() << " of " << built.size() << " bytes";
  }
  for (const auto& [id, state] : daemon_->jobStates("QVR7m_Maintenance")) EXPECT_EQ(state, IPP_JSTATE_COMPLETED) << id;
}

TEST_F(TestPrintsCupsTest, NamesOutsideTheResourceFolderSendNothing) {
  test::LoopbackSink sink(loopback(77));
  ASSERT_TRUE(sink.listening());
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Maintenance", "socket://" + loopback(77) + "?snmp=false", "Vantor QVR-7m"))
      << daemon_->problem();

  // The names are, in order: a path out of the folder, a dot-prefixed path, an absolute path, the
  // two dot names, a prefix of a real name, and the empty string. Each must be refused with -1.
  for (const char* name : {"../resources/FireColor1", "./FireColor1", "/FireColor1", ".", "..", "FireColor", ""}) {
    EXPECT_EQ(QVR_SendResource("QVR7m_Maintenance", name), -1) << '"' << name << '"';
  }
  ASSERT_TRUE(daemon_->waitForJobs());
  // A false result means nothing reached the sink within the second.
  EXPECT_FALSE(sink.waitFor(1, std::chrono::seconds(1)));
}

}  // namespace
}  // namespace qvr
