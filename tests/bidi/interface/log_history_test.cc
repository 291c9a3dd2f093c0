// The history CSV files through QVPickLog: rows against tables written from
// the file formats, time stamps against date(1) in two zones, the files read
// back by Python's csv module, and the decimal point under a comma locale.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "include/qvr7m_log.h"
#include "log_fixture.h"

namespace {

using qvr::test::clockStamp;
using qvr::test::dateStamp;
using qvr::test::LogFolder;
using qvr::test::readLines;

// Both are printer clocks; the expected stamps come from clockStamp at run time, so they follow
// whichever zone the test has set.
constexpr int64_t T0 = 709'000'000;  // the generator's summer clock
constexpr int64_t T1 = 722'000'000;  // and its winter clock

// Written as the files write it, spellings and all; its 40 comma-separated fields are why Python
// counts 40 for every print row.
constexpr const char* kPrintHeader =
    "#clock,name,time,purgeColor,purgeWhite,purgeFF,inkColor,inkWhite,inkFF,inkAll,machine,platen,finishing,"
    "resoltion,select ink,subink,winkver,highlight,mask,whiteenhance,we_nonbleed,blackink,multipass,minwhite,"
    "transcolor,choke,pause,saturation,brightness,constrast,volume,double,colormode,ecomode,nonbleed,uni-direction,"
    "cutsheet,temperture,humidity,create";

// One expected data row; expected() turns it into the line the file should hold.
struct Row {
  int64_t clock;         // printer clock of the first field
  std::string rest;      // the row after "stamp,"
  int64_t created = -1;  // a trailing created time (seconds since 1970), or none
};

// Each line is the stamp of the row's clock, a comma and rest, then the created time stamped when
// created is set: kPrintB has 0 and so ends with the stamp of second 0, while operation and
// maintenance rows keep -1 and end at rest.
std::vector<std::string> expected(const char* header, const std::vector<Row>& rows) {
  std::vector<std::string> lines{header};
  for (const Row& row : rows) {
    std::string line = clockStamp(row.clock) + "," + row.rest;
    if (row.created >= 0) line += dateStamp(row.created);
    lines.push_back(line);
  }
  return lines;
}

const std::string kNameA = "\"" + std::string(32, 'A') + "\"";
const std::string kJobA = ",1200,Color+White,-,W1,3,2,3,1,ON,ON,5,0x01AB03,4,ON,6,7,8,9,2,Natural,ON,OFF,ON,OFF,";
// A print row's clock is its end: A1 starts with the Print at T0+20 and ends with Idle,End at
// T0+3725, 3705 seconds or 01:01:45; its ink total 2.576 is 0.076 plus 2.5 plus 0.
const Row kPrintA1{T0 + 3725,
                   kNameA + ",01:01:45,1,0,0,0.076000,2.500000,0.000000,2.576000,QVR-731,PLATEN16,2" + kJobA + "-3,55,",
                   1'655'000'000};
// A2 runs from T0+4000 to T0+4100, the 00:01:40 in its time field.
const Row kPrintA2{T0 + 4100,
                   kNameA + ",00:01:40,0,0,0,0.076000,2.500000,0.000000,2.576000,QVR-731,PLATEN16,2" + kJobA + "21,0,",
                   1'655'000'000};
// The name's quotes are doubled inside a quoted field, as CSV needs; it runs T1+10 to T1+20, ten
// seconds, and 0.098 plus 1.5 gives 1.598.
const Row kPrintB{T1 + 20,
                  "\"say \"\"hi\"\"\",00:00:10,0,0,0,0.098000,0.000000,1.500000,1.598000,QVR-742,,0,600,Color Only,FF,"
                  "W0,0,0,0,0,ON,OFF,0,OFF,0,OFF,0,0,0,0,0,Vibrant,OFF,OFF,OFF,OFF,0,0,",
                  0};

// Thirteen rows of status and parameter; each Print row carries the job's name quoted as in the
// print file.
std::vector<Row> operationRows() {
  return {{T0, "Power ON,-"},
          {T0 + 1, "Idle,Init"},
          {T0 + 20, "Print," + kNameA},
          {T0 + 3725, "Idle,End"},
          {T0 + 4000, "Print," + kNameA},
          {T0 + 4100, "Idle,End"},
          {T1 + 10, "Print,\"say \"\"hi\"\"\""},
          {T1 + 20, "Idle,End"},
          {T1 + 30, "Test Print,-"},
          {T1 + 40, "Idle,Stop"},
          {T1 + 50, "Error,91234567"},
          {T1 + 51, "Warning,12345678"},
          {T1 + 60, "Power OFF,-"}};
}

std::vector<Row> maintenanceRows() {
  const char* fixed[] = {"Head Replacement,Color All,Done",
                         "Head Replacement,Color A,Done",
                         "Head Replacement,Color B,Done",
                         "Head Replacement,White All,Done",
                         "Head Replacement,White A,Done",
                         "Head Replacement,White B,Done",
                         "Head Replacement,FF All,Done",
                         "Head Replacement,FF A,Done",
                         "Head Replacement,FF B,Done",
                         "Head Replacement,Color All,Cancel",
                         "Head Replacement,Color A,Cancel",
                         "Head Replacement,Color B,Cancel",
                         "Head Replacement,White All,Cancel",
                         "Head Replacement,White A,Cancel",
                         "Head Replacement,White B,Cancel",
                         "Head Replacement,FF All,Cancel",
                         "Head Replacement,FF A,Cancel",
                         "Head Replacement,FF B,Cancel",
                         "Print Direction,Auto,-",
                         "Print Direction,BI-Dir,-",
                         "Print Direction,Forward,-",
                         "Print Direction,Backward,-",
                         "Temperture,Fahr,-",
                         "Temperture,Centi,-",
                         "Auto Job Delete,OFF,-",
                         "Auto Job Delete,ON,-",
                         "Auto Screen Erase Time,Not,-",
                         "Auto Screen Erase Time,5,-",
                         "Auto Screen Erase Time,10,-",
                         "Auto Screen Erase Time,15,-",
                         "Auto Screen Erase Time,30,-",
                         "AutoCleaning Timing,Before,-",
                         "AutoCleaning Timing,After,-",
                         "Menu TimeOut,1,-",
                         "Menu TimeOut,3,-",
                         "Menu TimeOut,5,-",
                         "Low Temperture Mode,ON,-",
                         "Low Temperture Mode,OFF,-",
                         "Reciving Print,OFF,-",
                         "Reciving Print,ON,-",
                         "Install Ink (Filter),Black,-",
                         "Install Ink (Filter),Yellow,-",
                         "Install Ink (Filter),Cyan,-",
                         "Install Ink (Filter),Magenta,-",
                         "Install Ink (Filter),White1,-",
                         "Install Ink (Filter),White2,-",
                         "Install Ink (Filter),White3,-",
                         "Install Ink (Filter),White4,-",
                         "Setting info Restore,-,-",
                         "Firmware Update (PC),-,-",
                         "CR Speed adjusted,-,-"};
  std::vector<Row> rows;
  int64_t clock = T0;
  // The fixed events take one second each from T0, 51 of them, so the first valued event falls at
  // T0+51.
  for (const char* row : fixed) rows.push_back({clock++, row});
  // The generator's events with words, one a second; "" gives no row.
  const std::string valued[] = {
      "Print Enable,OFF,-", "Menu Enable,ON,-", "", "Normal Cleaning,Unknown,-", "",
      "Install White Ink (Pause),FF B1,-", "Super Cleaning,SP1,-", "Speaker Volume,3,-", "AutoCleaning Interval,50,-",
      "Flushing Interval,-1,-", "Flushing Volume,more,-", "Flushing Volume,unknown,-", "Print Position X,12,-",
      "Print Position Y,-10,-", "Back Light,4,-", "Maintenance Part,ABCDEF01,00000012", "Belt&Head corrented,5,-3",
      "RTC Date," + clockStamp(T1) + ",-", "IP Address (Menu),192.168.1.2,-", "IP Address (PC),10.0.0.1,-",
      "V-rating assigned,White,7", "V-rating assigned,unknown,-1", "Firing adjusted,White1200,-2",
      "Firing adjusted,Color600,Reset", "Firing adjusted,Color600,5", "", "White/Color Aligned,Reset,-",
      "White/Color Aligned,-1,2", "Firmware Update (USB),FW 1.02,-",
      // A full parameter area: the text ends with the bytes read.
      "Firmware Update (USB)," + std::string(256, 'X') + ",-"};
  // An empty entry still uses up its second: the first "" sits at T0+53, leaving Normal Cleaning
  // at T0+54.
  for (const std::string& row : valued) {
    if (!row.empty()) rows.push_back({clock, row});
    ++clock;
  }
  return rows;
}

// Sets TZ for the test's time stamps and puts the old one back.
class Zone {
 public:
  // getenv's text is copied before setenv can change it; tzset makes the C time functions see the
  // new zone.
  explicit Zone(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  // With no TZ saved the variable is removed, otherwise the saved value goes back; tzset again so
  // later stamps use it.
  ~Zone() {
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

// A fixed zone with no daylight saving and a central European zone with it, so the summer and
// winter clocks fall on different offsets in the second.
constexpr const char* kZones[] = {"JST-9", "CET-1CEST,M3.5.0,M10.5.0/3"};

TEST(LogHistory, RowsAndTimeStampsInTwoZones) {
  LogFolder folder;
  const std::string history = folder.generate("history"), maintenance = folder.generate("maintenance");
  const std::string prints = folder.file("p.csv"), opers = folder.file("o.csv"), maints = folder.file("m.csv");
  // The same CSV paths are rewritten in each zone and compared again with stamps for that zone.
  for (const char* tz : kZones) {
    SCOPED_TRACE(tz);
    Zone zone(tz);
    // A span of 0 to 0 keeps the whole log, as the full row lists show; the maintenance path is
    // empty here, and the maintenance file comes from the second call on its own log.
    ASSERT_EQ(QVPickLog(history.c_str(), prints.c_str(), opers.c_str(), "", 0, 0), 0);
    EXPECT_EQ(readLines(prints), expected(kPrintHeader, {kPrintA1, kPrintA2, kPrintB}));
    EXPECT_EQ(readLines(opers), expected("#clock,status,parameter", operationRows()));
    ASSERT_EQ(QVPickLog(maintenance.c_str(), nullptr, nullptr, maints.c_str(), 0, 0), 0);
    EXPECT_EQ(readLines(maints), expected("#clock,status,parameter1,parameter2", maintenanceRows()));
  }
}

TEST(LogHistory, TimeSpan) {
  LogFolder folder;
  const std::string history = folder.generate("history");
  const std::string prints = folder.file("p.csv"), opers = folder.file("o.csv");
  Zone zone(kZones[1]);
  // A print ending after `to` is left out although it started inside.
  ASSERT_EQ(QVPickLog(history.c_str(), prints.c_str(), opers.c_str(), nullptr, 0, T1 + 19), 0);
  EXPECT_EQ(readLines(prints), expected(kPrintHeader, {kPrintA1, kPrintA2}));
  auto operations = operationRows();
  operations.resize(7);
  EXPECT_EQ(readLines(opers), expected("#clock,status,parameter", operations));
  // Prints must start at `from` or later.
  ASSERT_EQ(QVPickLog(history.c_str(), prints.c_str(), nullptr, nullptr, T0 + 21, 0), 0);
  EXPECT_EQ(readLines(prints), expected(kPrintHeader, {kPrintA2, kPrintB}));
  // Nothing in the span: the header alone.
  ASSERT_EQ(QVPickLog(history.c_str(), prints.c_str(), opers.c_str(), nullptr, T1 + 61, 0), 0);
  EXPECT_EQ(readLines(prints), std::vector<std::string>{kPrintHeader});
  EXPECT_EQ(readLines(opers), std::vector<std::string>{"#clock,status,parameter"});
}

TEST(LogHistory, LogWithoutACompletePrintGivesTheHeaderAlone) {
  LogFolder folder;
  const std::string log = folder.generate("maintenance"), prints = folder.file("p.csv");
  ASSERT_EQ(QVPickLog(log.c_str(), prints.c_str(), "", "", 0, 0), 0);
  // The file holds the header and its newline and no rows: the maintenance log gives no print.
  EXPECT_EQ(qvr::test::readText(prints), std::string(kPrintHeader) + "\n");
}

TEST(LogHistory, AnOutsideCsvParserReadsEveryRowWhole) {
  LogFolder folder;
  const std::string history = folder.generate("history"), maintenance = folder.generate("maintenance");
  const std::string prints = folder.file("p.csv"), opers = folder.file("o.csv"), maints = folder.file("m.csv");
  ASSERT_EQ(QVPickLog(history.c_str(), prints.c_str(), opers.c_str(), nullptr, 0, 0), 0);
  ASSERT_EQ(QVPickLog(maintenance.c_str(), nullptr, nullptr, maints.c_str(), 0, 0), 0);
  const auto printRows = qvr::test::csvRows(prints);
  // Header plus three prints, each of 40 fields; the quoted name is read back as say "hi".
  ASSERT_EQ(printRows.size(), 4u);
  for (const std::string& row : printRows) EXPECT_EQ(row.substr(0, 3), "40|") << row;
  EXPECT_NE(printRows[3].find("|say \"hi\"|00:00:10|"), std::string::npos) << printRows[3];
  const auto operRows = qvr::test::csvRows(opers);
  // Header and thirteen operations; index 7 is the Print at T1+10, and the search from position 2
  // skips the "3|" count to the '|' after the stamp.
  ASSERT_EQ(operRows.size(), 14u);
  for (const std::string& row : operRows) EXPECT_EQ(row.substr(0, 2), "3|") << row;
  EXPECT_EQ(operRows[7].substr(operRows[7].find('|', 2)), "|Print|say \"hi\"");
  const auto maintRows = qvr::test::csvRows(maints);
  // One more than the maintenance rows, for the header.
  ASSERT_EQ(maintRows.size(), maintenanceRows().size() + 1);
  for (const std::string& row : maintRows) EXPECT_EQ(row.substr(0, 2), "4|") << row;
}

TEST(LogHistory, ALineBreakInAJobNameKeepsTheRowOneLine) {
  LogFolder folder;
  const std::string log = folder.generate("line_break");
  const std::string prints = folder.file("p.csv"), opers = folder.file("o.csv");
  ASSERT_EQ(QVPickLog(log.c_str(), prints.c_str(), opers.c_str(), nullptr, 0, 0), 0);
  // Header plus one row: the name's break did not reach the file as a newline, so line count and
  // Python's row count agree.
  ASSERT_EQ(readLines(prints).size(), 2u);
  const auto printRows = qvr::test::csvRows(prints);
  ASSERT_EQ(printRows.size(), 2u);
  EXPECT_NE(printRows[1].find("|two  lines \"x\" |"), std::string::npos) << printRows[1];
  const auto operRows = qvr::test::csvRows(opers);
  ASSERT_EQ(readLines(opers).size(), operRows.size());
  ASSERT_EQ(operRows.size(), 3u);
  EXPECT_EQ(operRows[1].substr(operRows[1].find('|', 2)), "|Print|two  lines \"x\" ");
}

TEST(LogHistory, DecimalCommaLocaleKeepsTheDecimalPoint) {
  LogFolder folder;
  const std::string locales = folder.file("locales");
  // localedef builds de_DE into the folder; the trailing test -d makes the command's status say
  // whether it exists, so runCommand fails the test when it was not built, and LOCPATH points
  // setlocale there.
  qvr::test::runCommand("mkdir -p '" + locales + "' && localedef -i de_DE -f UTF-8 '" + locales +
                        "/de_DE.UTF-8' >/dev/null 2>&1; test -d '" + locales + "/de_DE.UTF-8'");
  setenv("LOCPATH", locales.c_str(), 1);
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char comma[16];
  // Proof the locale writes a comma, so a comma leaking into fields like 0.076000 would show.
  snprintf(comma, sizeof comma, "%.1f", 0.5);
  EXPECT_STREQ(comma, "0,5") << "the locale has a decimal comma";

  const std::string history = folder.generate("history"), prints = folder.file("p.csv");
  Zone zone(kZones[0]);
  const int result = QVPickLog(history.c_str(), prints.c_str(), nullptr, nullptr, 0, 0);
  // The C locale and LOCPATH go back before any ASSERT can return early and leave the process in
  // the comma locale.
  setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  ASSERT_EQ(result, 0);
  EXPECT_EQ(readLines(prints), expected(kPrintHeader, {kPrintA1, kPrintA2, kPrintB}));
}

TEST(LogHistory, TwoThreadsWriteTheSameFilesAsOne) {
  LogFolder folder;
  const std::string history = folder.generate("history");
  Zone zone(kZones[1]);
  // A reference run alone, for comparison with the threaded ones.
  ASSERT_EQ(QVPickLog(history.c_str(), folder.file("p0").c_str(), folder.file("o0").c_str(), nullptr, 0, 0), 0);
  // Each thread ORs its results, so one nonzero call leaves its slot nonzero.
  int results[2] = {0, 0};
  {
    std::jthread a([&] {
      for (int i = 0; i < 50; ++i)
        results[0] |= QVPickLog(history.c_str(), folder.file("p1").c_str(), folder.file("o1").c_str(), nullptr, 0, 0);
    });
    std::jthread b([&] {
      for (int i = 0; i < 50; ++i)
        results[1] |= QVPickLog(history.c_str(), folder.file("p2").c_str(), folder.file("o2").c_str(), nullptr, 0, 0);
    });
  }
  // Both jthreads join when the block ends, before the results are read.
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  // Each thread's files must match the single-threaded reference p0 and o0 byte for byte.
  for (const char* kind : {"p", "o"})
    for (const char* n : {"1", "2"})
      EXPECT_EQ(qvr::test::readText(folder.file(std::string(kind) + n)),
                qvr::test::readText(folder.file(std::string(kind) + "0")));
}

}  // namespace
