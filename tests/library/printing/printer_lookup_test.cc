/*
 * Tests printer lookup against the print-system fake: a queue's make-and-model string gives its
 * model bit, its identifier and device URI give its connection bit and a host address, and the
 * named lookups, online checks and mask-driven enumeration build on those two. Each fixture test
 * fills fake->queueList with queues made by queue() and reads the results back through the public
 * lookup calls. LookupTest holds the fake as a member, so it lives exactly as long as each test
 * object.
 */
#include "library/printing/printer_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/icmp_echo.h"
#include "platform/print_system_fake.h"
#include "qvr7m_printers.h"

namespace qvr {
namespace {

using platform::PrintQueue;

// The identifier is taken before name is moved from; an empty identifier falls back to the display
// name.
PrintQueue queue(std::string name, std::string makeAndModel, std::string uri, std::string identifier = {}) {
  PrintQueue q;
  q.identifier = identifier.empty() ? name : identifier;
  q.name = std::move(name);
  q.makeAndModel = std::move(makeAndModel);
  q.deviceUri = std::move(uri);
  return q;
}

// Only exact strings count: a trailing blank, a lower-case make or an extra word all give 0, and
// each listed model has its own single bit.
TEST(PrinterType, ModelBitsByExactMakeAndModel) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"Vantor QV-8", 0x1},
      {"Vantor QVR-2", 0x2},
      {"Vantor QVR max", 0x4},
      {"Vantor QVR-7", 0x8},
      {"Vantor QVR-7 Extra Colors ORGR", 0x10},
      {"Vantor QVR-7 Ink Server", 0x20},
      {"Vantor QVR900TR", 0x40},
      {"Vantor QVR210", 0x80},
      {"Vantor QVR-7m", 0x100},
      {"Vantor QVR-7m Extra Colors ORGR", 0x200},
      {"Vantor QVR150", 0x400},
      {"Vantor QVR-7m ", 0},
      {"vantor QVR-7m", 0},
      {"Vantor QVR-7m Foomatic", 0},
      {"", 0},
  };
  for (const auto& [name, bit] : cases) EXPECT_EQ(modelBitOf(name), bit) << '"' << name << '"';
}

// An identifier ending exactly in "_FileOutput" makes the queue file output whatever its URI, but
// a socket URI still yields an address. A usb, file or unparsable URI gives USB with an empty
// address.
TEST(PrinterType, ConnectionBitAndAddressFromIdentifierAndDeviceUri) {
  struct Case {
    const char* identifier;
    const char* uri;
    uint32_t connection;
    const char* address;
  } const cases[] = {
      {"Q_FileOutput", "socket://10.0.0.1", QVR_PRINTER_TYPE_FILEOUTPUT, "10.0.0.1"},
      {"Q_FileOutput", "usb://Vantor/QVR-7m", QVR_PRINTER_TYPE_FILEOUTPUT, ""},
      {"Q", "usb://Vantor/QVR-7m?serial=1", QVR_PRINTER_TYPE_USB, ""},
      {"Q", "USB://Vantor/QVR-7m", QVR_PRINTER_TYPE_USB, ""},
      {"Q", "file:///dev/null", QVR_PRINTER_TYPE_USB, ""},
      {"Q", "not a uri", QVR_PRINTER_TYPE_USB, ""},
      {"Q", "socket://10.0.0.1", QVR_PRINTER_TYPE_NETWORK, "10.0.0.1"},
      // The address is a host to ping: user info, port and brackets go.
      {"Q", "socket://printer.example:9100", QVR_PRINTER_TYPE_NETWORK, "printer.example"},
      {"Q", "lpd://operator@10.0.0.2:515/queue", QVR_PRINTER_TYPE_NETWORK, "10.0.0.2"},
      {"Q", "socket://[fd00::7]", QVR_PRINTER_TYPE_NETWORK, "fd00::7"},
      {"Q", "socket://[fd00::7]:9100", QVR_PRINTER_TYPE_NETWORK, "fd00::7"},
      {"Q_FileOutputX", "usb://x", QVR_PRINTER_TYPE_USB, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const PrintQueue q = queue("name", "Vantor QVR-7m", c.uri, c.identifier);
    // The model bit and the connection bit are ORed together, e.g. QVR7M | NETWORK.
    EXPECT_EQ(printerTypeOf(q), QVR_PRINTER_TYPE_QVR7M | c.connection);
    EXPECT_EQ(queueAddress(q), c.address);
  }
}

class LookupTest : public ::testing::Test {
 protected:
  platform::ScopedFakePrintSystem fake;
};

TEST_F(LookupTest, NamedLookupsMatchTheDisplayNameExactly) {
  // Both "Shop floor" queues share a name; the network type below shows that the first one listed
  // wins.
  fake->queueList = {queue("Shop floor", "Vantor QVR-7m", "socket://printer.example:9100", "shop"),
                     queue("Shop floor", "Vantor QVR-2", "usb://x", "second"),
                     queue("Back room", "Vantor QVR-7m", "usb://Vantor/QVR-7m", "back")};
  EXPECT_EQ(QVR_GetPrinterType("Shop floor"), QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_NETWORK);
  // Matching is case-sensitive, and the identifier "shop" is not accepted as a name.
  EXPECT_EQ(QVR_GetPrinterType("shop floor"), 0u);
  EXPECT_EQ(QVR_GetPrinterType("shop"), 0u);
  EXPECT_EQ(QVR_GetPrinterType(nullptr), 0u);

  char text[QVR_PRINTER_TEXT_MAX];
  // Prefilling with 'x' lets the STREQ check prove that a terminator was written.
  std::memset(text, 'x', sizeof text);
  EXPECT_TRUE(QVR_GetPrinterAddress(text, "Shop floor"));
  EXPECT_STREQ(text, "printer.example");
  // A null buffer still reports that an address exists.
  EXPECT_TRUE(QVR_GetPrinterAddress(nullptr, "Shop floor"));
  // A USB queue has no address, so the call fails.
  EXPECT_FALSE(QVR_GetPrinterAddress(text, "Back room"));
  EXPECT_FALSE(QVR_GetPrinterAddress(text, "Nowhere"));

  // The identifier is written; for an unknown name the buffer is left alone.
  QVR_SUB_GetPID(text, "Back room");
  EXPECT_STREQ(text, "back");
  std::strcpy(text, "untouched");
  QVR_SUB_GetPID(text, "Nowhere");
  EXPECT_STREQ(text, "untouched");

  const QVR_PM_PRINTER* printer = PrinterGetPMPrinter("Shop floor");
  ASSERT_NE(printer, nullptr);
  // A repeated lookup returns the same pointer.
  EXPECT_EQ(printer, PrinterGetPMPrinter("Shop floor"));
  EXPECT_EQ(GetPrinterType(printer), QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_NETWORK);
  EXPECT_STREQ(PrinterGetAddress(printer), "printer.example");
  EXPECT_EQ(PrinterGetPMPrinter("Nowhere"), nullptr);
}

TEST_F(LookupTest, OverlongAddressIsRefusedNotCut) {
  // An address of QVR_PRINTER_TEXT_MAX - 1 characters plus its terminator fills the buffer
  // exactly; one more character is refused without writing anything.
  const std::string fits(QVR_PRINTER_TEXT_MAX - 1, 'a');
  fake->queueList = {queue("fits", "Vantor QVR-7m", "socket://" + fits),
                     queue("long", "Vantor QVR-7m", "socket://" + fits + "a")};
  std::vector<char> buffer(QVR_PRINTER_TEXT_MAX + 16, 'x');
  EXPECT_FALSE(QVR_GetPrinterAddress(buffer.data(), "long"));
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_TRUE(QVR_GetPrinterAddress(buffer.data(), "fits"));
  EXPECT_EQ(std::string(buffer.data()), fits);
  // The byte just past the limit stays 'x', so nothing was written beyond it.
  EXPECT_EQ(buffer[QVR_PRINTER_TEXT_MAX], 'x');
}

TEST_F(LookupTest, UsbOnlineTestReadsStateReasons) {
  PrintQueue q = queue("U", "Vantor QVR-7m", "usb://x");
  // No reasons, "none", or a warning reason count as online; "paused" or "offline-report" anywhere
  // in the list make the queue offline.
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, true},
      {{"none"}, true},
      {{"media-empty-warning"}, true},
      {{"paused"}, false},
      {{"none", "offline-report"}, false},
  };
  for (const auto& [reasons, online] : cases) {
    q.stateReasons = reasons;
    fake->queueList = {q};
    EXPECT_EQ(PrinterIsOnlineUSB("U"), online) << ::testing::PrintToString(reasons);
    EXPECT_EQ(PrinterIsOnline(PrinterGetPMPrinter("U")), online);
  }
  // When the fake cannot give the reasons, the queue reads as offline.
  fake->reasonsMissing = {"U"};
  EXPECT_FALSE(PrinterIsOnlineUSB("U"));
  EXPECT_FALSE(PrinterIsOnlineUSB(nullptr));
}

// The callback appends each (type, name) through the context pointer, in call order, and returns
// true to go on; a lambda with no captures converts to the plain function pointer.
std::vector<std::pair<QVR_PRINTER_TYPE, std::string>> enumerate(uint32_t mask, int* result) {
  std::vector<std::pair<QVR_PRINTER_TYPE, std::string>> seen;
  *result = QVR_EnumPrinter(
      mask,
      [](QVR_PRINTER_TYPE type, const char* name, void* context) {
        static_cast<std::vector<std::pair<QVR_PRINTER_TYPE, std::string>>*>(context)->emplace_back(type, name);
        return true;
      },
      &seen);
  return seen;
}

TEST_F(LookupTest, EnumerationByMaskRemoteFlagAndOnlineState) {
  PrintQueue paused = queue("paused usb", "Vantor QVR-7m", "usb://b");
  paused.stateReasons = {"paused"};
  PrintQueue remote = queue("remote", "Vantor QVR-7m", "usb://c");
  remote.remote = true;
  PrintQueue pausedFile = queue("file", "Vantor QVR-7m", "usb://d", "Q_FileOutput");
  pausedFile.stateReasons = {"paused"};
  fake->queueList = {queue("usb", "Vantor QVR-7m", "usb://a"),
                     paused,
                     remote,
                     pausedFile,
                     queue("trailing blank", "Vantor QVR-7m ", "usb://e"),
                     queue("other model", "Vantor QVR-2", "usb://f"),
                     queue("other file", "Vantor QVR-2", "usb://g", "R_FileOutput")};
  const uint32_t usb7m = QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_USB;
  const uint32_t file7m = QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_FILEOUTPUT;
  using Seen = std::vector<std::pair<QVR_PRINTER_TYPE, std::string>>;

  int result = 1;
  // 0x60000100 lists only the online local QVR-7m. The paused, remote and trailing-blank queues
  // are dropped, and "file" is missing here because the mask lacks 0x80000000.
  EXPECT_EQ(enumerate(0x60000100, &result), (Seen{{usb7m, "usb"}}));
  EXPECT_EQ(result, 0);
  // The paused file-output queue is still listed, so the paused state does not filter file output.
  EXPECT_EQ(enumerate(0xE0000100, &result), (Seen{{usb7m, "usb"}, {file7m, "file"}}));
  EXPECT_EQ(enumerate(0x80000100, &result), (Seen{{file7m, "file"}}));
  EXPECT_EQ(enumerate(0xE0000102, &result),
            (Seen{{usb7m, "usb"},
                  {file7m, "file"},
                  {QVR_PRINTER_TYPE_QVR2 | QVR_PRINTER_TYPE_USB, "other model"},
                  {QVR_PRINTER_TYPE_QVR2 | QVR_PRINTER_TYPE_FILEOUTPUT, "other file"}}));
  // Without a connection bit, or without a model bit, nothing qualifies.
  EXPECT_EQ(enumerate(0x00000100, &result), Seen{});
  EXPECT_EQ(enumerate(0xE0000000, &result), Seen{});

  // Static, because the callbacks cannot capture and need somewhere to write.
  static std::vector<std::string> names;
  names.clear();
  EXPECT_EQ(QVEnumPrinters([](const char* name) {
              names.emplace_back(name);
              return true;
            }),
            0);
  EXPECT_EQ(names, (std::vector<std::string>{"usb", "file"}));
  names.clear();
  // A callback that returns false stops the walk after the first name and gives -4.
  EXPECT_EQ(QVEnumPrinters([](const char* name) {
              names.emplace_back(name);
              return false;
            }),
            -4);
  EXPECT_EQ(names, (std::vector<std::string>{"usb"}));
}

TEST_F(LookupTest, NetworkQueuesAreOnlineWhenTheirHostAnswers) {
  if (!platform::echoAnswers("127.0.0.1")) GTEST_SKIP() << "no ICMP socket available";
  fake->queueList = {queue("net", "Vantor QVR-7m", "socket://127.0.0.7:9100"),
                     queue("net6", "Vantor QVR-7m", "socket://[::1]:9100")};
  EXPECT_TRUE(QVR_IsOnlineAddress("127.0.0.7"));
  EXPECT_FALSE(QVR_IsOnlineAddress(nullptr));
  EXPECT_TRUE(PrinterIsOnline(PrinterGetPMPrinter("net")));
  int result = 1;
  const auto seen = enumerate(0x20000100, &result);
  // Only "net" has to appear first; whether "net6" answers over IPv6 is left open, hence the >=
  // check.
  ASSERT_GE(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_NETWORK, std::string("net")));
}

}  // namespace
}  // namespace qvr
