/*
 * Tests the update sheet against the fake printer access: folding thirteen reported component
 * versions into six part versions, the model check, version reads, the split of parts into an
 * update list and a reserve list, the update job, the printer list and demonstration mode. Before
 * each test the fixture selects queue "QVR7m" and loads intact.qzd, so every test compares the
 * printer with that package's versions in kPackage. The fake's state fields set the results of
 * each printer call and count opens, closes and jobs.
 */
#include "apps/firmware/update_sheet.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/apps/firmware/fake_printer.h"

namespace qvr::firmup {
namespace {

using test::allComponents;
using test::FakeAccess;
using test::packagePath;

// The intact package's versions, in package order.
constexpr PartVersions kPackage{0x01020003, 0x01010000, 0x00030004, 0x00010001, 0x02000010, 0x01000000};

class UpdateSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet.setPrinter("QVR7m");
    loadPackage("intact.qzd");
  }
  void loadPackage(const std::string& name) {
    sheet.package().setFirmFile(packagePath(name));
    // checkFile must accept the package before getFileVersion can read the part versions compared
    // in every test.
    ASSERT_TRUE(sheet.package().checkFile());
    sheet.package().getFileVersion();
  }
  std::vector<std::string> names(const std::vector<PartLine>& lines) {
    std::vector<std::string> out;
    for (const PartLine& l : lines) out.emplace_back(l.nameKey);
    return out;
  }

  FakeAccess access;
  UpdateSheet sheet{access};
};

TEST(FoldPrinterVersions, BoardsThatDisagreeReadZero) {
  // The grouping, read from EqualVersionsLeaveNothingToUpdate: entry 0 main, 1 to 3 actuator
  // boards, 4 message, 5 test print, 6 to 11 heads, 12 LCD; each group folds to one part version.
  ReportedVersions r = allComponents(0x01000000);
  r[0] = 0x01020000;
  r[4] = 0x00030000;
  r[5] = 0x00040000;
  r[12] = 0x00050000;
  // Main, message, test print and LCD take their single entries; actuator entries 1 to 3 and head
  // entries 6 to 11 all agree on 0x01000000, so those parts keep it.
  EXPECT_EQ(foldPrinterVersions(r),
            (PartVersions{0x01020000, 0x01000000, 0x00030000, 0x00040000, 0x01000000, 0x00050000}));
  ReportedVersions actuator = allComponents(0x01000000);
  actuator[3] = 0x01000001;
  // Only entry 3 differs, yet the whole actuator part reads 0.
  EXPECT_EQ(foldPrinterVersions(actuator)[1], 0u);
  // A printer without special heads reports no special-head versions (0).
  ReportedVersions noSpecial = allComponents(0x01000000);
  noSpecial[10] = noSpecial[11] = 0;
  EXPECT_EQ(foldPrinterVersions(noSpecial)[4], 0u);
}

TEST_F(UpdateSheetTest, SupportedModelByIdentificationPrefix) {
  struct Case {
    std::string identification;
    int identifiersResult;
    int openResult;
    int expected;
  };
  const Case cases[] = {
      {"KQV7MPDL8135570ABC", 0, 0, 0},
      {"kqv7mpdl8135570abc", 0, 0, 0},
      {"KQV7MPDL8135570", 0, 0, 0},
      {"KQV7MPDL813557", 0, 0, kCodeNotSupported},
      {"KQV5MPDL8135570000", 0, 0, kCodeNotSupported},
      {"", 0, 0, kCodeNotSupported},
      {"KQV7MPDL8135570ABC", 1005, 0, 1005},
      {"KQV7MPDL8135570ABC", 0, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identification);
    access.state.identification = c.identification;
    access.state.identifiersResult = c.identifiersResult;
    access.state.openResult = c.openResult;
    EXPECT_EQ(sheet.checkQvrSuppert(), c.expected);
    // Every check closes what it opened, including the failing ones.
    EXPECT_EQ(access.state.opens, access.state.closes);
  }
  EXPECT_EQ(access.state.openedQueues.back(), "QVR7m");
}

TEST_F(UpdateSheetTest, FailedVersionReadKeepsStoredVersions) {
  access.state.reported = allComponents(0x01000000);
  ASSERT_EQ(sheet.getFirmVersion(), 0);
  access.state.versionResult = 1005;
  access.state.reported = allComponents(0x02000000);
  EXPECT_EQ(sheet.getFirmVersion(), 1005);
  // The failed read leaves the versions from the previous successful read, 0x01000000 throughout,
  // not the newer 0x02000000 reported alongside the failure.
  EXPECT_EQ(sheet.printerVersions(), foldPrinterVersions(allComponents(0x01000000)));
}

TEST_F(UpdateSheetTest, ListsSplitNewerFromTheRest) {
  ReportedVersions r = allComponents(0x01000000);
  r[0] = 0x01020003;   // main equal
  r[2] = 0x00000001;   // actuator boards disagree: listed for update
  r[4] = 0xFFFFFFFF;   // message without version: in neither list
  r[5] = 0x00010001;   // test print equal
  r[12] = 0x02000000;  // LCD newer on the printer
  access.state.reported = r;
  ASSERT_EQ(sheet.getFirmVersion(), 0);
  EXPECT_TRUE(sheet.checkFirmVersion());
  // Update lists parts whose package version is newer: the actuator folds to 0 against 1.01.0000,
  // and the head is 1.00.0000 against 2.00.0010. Entries keep package order.
  const std::vector<PartLine> update = sheet.getUpdateFirm();
  EXPECT_EQ(names(update), (std::vector<std::string>{"IDS_FIRM_ACTUATOR", "IDS_FIRM_HEAD"}));
  EXPECT_EQ(update[0].versions, "0.00.0000 -> 1.01.0000");
  EXPECT_EQ(update[1].versions, "1.00.0000 -> 2.00.0010");
  const std::vector<PartLine> reserve = sheet.getReserveFirm();
  // Reserve holds parts that are equal or older on the package: main and test print equal, LCD
  // 2.00.0000 on the printer against 1.00.0000; the message, reported as 0xFFFFFFFF, is in neither
  // list.
  EXPECT_EQ(names(reserve), (std::vector<std::string>{"IDS_FIRM_MAIN", "IDS_FIRM_TEST", "IDS_FIRM_LCD"}));
  EXPECT_EQ(reserve[2].versions, "2.00.0000 -> 1.00.0000");
}

TEST_F(UpdateSheetTest, EqualVersionsLeaveNothingToUpdate) {
  access.state.reported = {kPackage[0], kPackage[1], kPackage[1], kPackage[1], kPackage[2], kPackage[3], kPackage[4],
                           kPackage[4], kPackage[4], kPackage[4], kPackage[4], kPackage[4], kPackage[5]};
  ASSERT_EQ(sheet.getFirmVersion(), 0);
  EXPECT_FALSE(sheet.checkFirmVersion());
  EXPECT_TRUE(sheet.getUpdateFirm().empty());
  // With every folded version equal to the package's, all six parts land in the reserve list.
  EXPECT_EQ(sheet.getReserveFirm().size(), kPartCount);
}

TEST_F(UpdateSheetTest, UpdateSendsNewerPartsInOneJobWithTheMainVersion) {
  ReportedVersions r = allComponents(0x01000000);
  r[0] = 0x01020003;
  r[12] = 0x01000000;
  access.state.reported = r;
  ASSERT_EQ(sheet.getFirmVersion(), 0);
  // Main and LCD are equal and the package's message and test print are older, so only actuator
  // and head are newer.
  EXPECT_EQ(sheet.updateFirm(), 0);
  EXPECT_EQ(access.state.jobs, 1);
  EXPECT_EQ(access.state.sentVersion, kPackage[0]);
  std::vector<uint8_t> types;
  for (const auto& part : access.state.sent) types.push_back(part.type);
  // Actuator, head; message and test print are older on the package.
  EXPECT_EQ(types, (std::vector<uint8_t>{2, 6}));
  const auto actuator = sheet.package().partData(1);
  EXPECT_EQ(access.state.sent[0].data, std::vector<uint8_t>(actuator.begin(), actuator.end()));
  // One update makes three open and close pairs, each open matched by a close.
  EXPECT_EQ(access.state.opens, 3);
  EXPECT_EQ(access.state.closes, 3);
}

TEST_F(UpdateSheetTest, UpdateReportsOnlyTheMaintenanceCheck) {
  access.state.maintenanceResult = 14;
  // A nonzero maintenance check is returned as is and stops the update before any job is sent.
  EXPECT_EQ(sheet.updateFirm(), 14);
  EXPECT_EQ(access.state.jobs, 0);

  // A refused transfer and a second wrapper that can't open both answer 0:
  // the confirm step reads the versions again.
  access.state.maintenanceResult = 0;
  access.state.firmwareResult = 1000;
  // The transfer's failure code 1000 is not returned; the job counter still rises to 1.
  EXPECT_EQ(sheet.updateFirm(), 0);
  EXPECT_EQ(access.state.jobs, 1);
  access.state.opensBeforeFailure = 1;
  // With the second open failing, no new job is sent and the result is still 0.
  EXPECT_EQ(sheet.updateFirm(), 0);
  EXPECT_EQ(access.state.jobs, 1);
  EXPECT_EQ(access.state.opens, access.state.closes);
}

TEST_F(UpdateSheetTest, PrinterListMarksNetworkQueues) {
  access.state.queues = {{"usb", 0x40000100}, {"net", 0x20000100}};
  // The map orders names, so "net" comes first; the 0x20000100 queue is marked network and the
  // 0x40000100 one is not.
  EXPECT_EQ(sheet.getPrinterList(), (std::map<std::string, bool>{{"net", true}, {"usb", false}}));
}

TEST_F(UpdateSheetTest, DemonstrationModeTouchesNoPrinter) {
  access.state.queues = {{"usb", 0x40000100}};
  access.state.identification = "other";
  sheet.setDemo();
  // In demonstration the real queue is ignored and only the virtual printer is listed.
  EXPECT_EQ(sheet.getPrinterList(), (std::map<std::string, bool>{{"Virtual Printer", false}}));
  // The model check passes even though the fake's identification is not a supported model.
  EXPECT_EQ(sheet.checkQvrSuppert(), 0);
  EXPECT_EQ(sheet.getFirmVersion(), 0);
  // Each part reads 0x10000, that is 0.01.0000.
  EXPECT_EQ(sheet.printerVersions(), (PartVersions{0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000}));
  EXPECT_EQ(sheet.updateFirm(), 0);
  EXPECT_EQ(access.state.opens, 0);
  // Every part of the package is newer than 0.01.0000.
  EXPECT_EQ(sheet.getUpdateFirm().size(), kPartCount);
}

}  // namespace
}  // namespace qvr::firmup
