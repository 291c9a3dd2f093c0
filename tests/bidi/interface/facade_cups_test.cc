// A print queue that does not exist: the queue lookup fails first, before
// any argument of the operation is checked.
#include <gtest/gtest.h>

#include "bidi/interface/bidi.h"
#include "bidi/link/error.h"
#include "cups/cupsd_fixture.h"

namespace QvBidi {
namespace {

class FacadeCupsTest : public qvr::test::CupsTest {};

TEST_F(FacadeCupsTest, UnknownQueueComesBeforeABadArgument) {
  const auto printer = SystemPrinter::FromName("No such printer");
  const Bidi bidi(*printer);
  qvbidi_circulation_schedule_tag circulation{};
  circulation.count = 9;
  try {
    bidi.UpdateCirculationSchedule(circulation);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::PrinterNotFound);
  }
}

}  // namespace
}  // namespace QvBidi
