// A print queue of a private cupsd, found by its display name, leads the
// link to the printer emulator on the queue's address.
#include <gtest/gtest.h>

#include <istream>

#include "bidi/link/connector.h"
#include "bidi/link/error.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/stream_reader_fixture.h"
#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using qvr::test::loopback;

class LinkCupsTest : public qvr::test::CupsTest {};

TEST_F(LinkCupsTest, SocketQueueByDisplayNameReachesThePrinter) {
  qvr::test::PrinterEmulator printer(loopback(47));
  ASSERT_EQ(printer.problem(), "");
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Link", "socket://" + loopback(47) + ":9100", "Vantor QVR-7m", "Link"))
      << daemon_->problem();

  const auto queue = SystemPrinter::FromName("Link");
  const auto connector = queue->CreateConnector();
  auto* network = dynamic_cast<communications::mac::NetworkConnector*>(connector.get());
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(network->Host(), loopback(47));

  const Qvr2RequestJob request{{0x0C, 'C', 77}, {{{22, std::vector<uint8_t>(8, 0)}, 1}}, {0, 77}};
  const auto stream = connector->OpenNetwork(48000);
  const auto bytes = SerializeAsQvr2NetworkBidi(request.Serialize());
  ASSERT_TRUE(stream->SendData(bytes.data(), bytes.size()));
  qvr::test::StreamReader reader(*stream, 1 << 20);
  std::istream in(&reader);
  const auto jobs = ParseQvr2NetworkBidi(in);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].start.jobId, 77u);
  EXPECT_EQ(jobs[0].commands.at(0).code, 48);

  // The queue's identifier is not its display name.
  EXPECT_THROW(SystemPrinter::FromName("QVR7m_Link")->CreateConnector(), Error);
}

}  // namespace
}  // namespace QvBidi
