// A printer that takes the request and never answers, once on each way it is
// reached: the caller gets {1005, NULL} after the transport's whole wait
// (about 10 s on TCP, 3 s on USB).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bidi/interface/control_rows.h"
#include "bidi/interface/e2e_printer.h"
#include "support/loopback.h"

namespace qvr::test {
namespace {

struct SilentCase {
  const char* name;
  std::string address;
  const PrinterPath& (E2ePrinter::*path)() const;
  const char* channel;  // the emulator's channel that stays silent
  char* (*call)(qvbidi_printer_tag*, qvbidi_error_tag*);
};

const SilentCase kSilentCases[] = {
    {"ControlByAddress", loopback(106), &E2ePrinter::byAddress, "control", qvbidictrl_fetch_realtime_status_qvr7sp},
    {"ControlPartsLogThroughPortQueue", loopback(107), &E2ePrinter::portQueue, "control", fetchPartsLogDropping},
    {"JobThroughSocketQueue", loopback(109), &E2ePrinter::socketQueue, "job", qvbidi_fetch_identifiers},
    {"JobThroughUsbQueue", loopback(110), &E2ePrinter::usbQueue, "usb", qvbidi_fetch_identifiers},
};

void PrintTo(const SilentCase& c, std::ostream* out) {
  *out << c.name;
}

class SilentPrinterE2e : public E2eTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentPrinterE2e, TimesOut) {
  const SilentCase& c = GetParam();
  E2ePrinter printer(daemon(), c.address);
  ASSERT_EQ(printer.problem(), "");
  printer.emulator().addFault({{"channel", c.channel}, {"kind", "silent"}});
  qvbidi_error_tag error{7, "earlier"};
  EXPECT_TRUE(takeText(c.call((printer.*c.path)().handle, &error)).failureValue);
  EXPECT_EQ(error.code, 1005);
  EXPECT_EQ(error.what, nullptr);
  // The request did reach the printer.
  EXPECT_EQ(printer.emulator().log().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, SilentPrinterE2e, ::testing::ValuesIn(kSilentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvr::test
