// The maintenance utility's joined sheet and its strings table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "apps/maintenance/pages/mainte_pages.h"
#include "apps/maintenance/pages/mainte_strings.h"
#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/frame/recording_doubles.h"
#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::mainte {
namespace {

class OneStep : public TaskPages {
 public:
  OneStep() : TaskPages(wizard::RecordingView::factory(1)) {}
};

TEST(MainteSheet, PageSetsReachBothHalves) {
  NSWizardSheet::resetStateForTest();
  wizard::RecordingServices services;
  wizard::RecordingHost host;
  std::vector<int> reports;
  WizardSheet sheet(
      host, [&](int n) { reports.push_back(n); }, services.services());
  auto pages = std::make_shared<OneStep>();
  sheet.setPages(pages);
  EXPECT_EQ(reports, std::vector<int>{7});  // the Ex rule
  pages->sheet().setDemoMode(true);
  EXPECT_TRUE(sheet.getDemoMode());
  NSWizardSheet::resetStateForTest();

  // A maintenance page set in another application's sheet is a fault.
  wizard::NSWizardSheet plain(host, {}, services.services());
  auto stray = std::make_shared<OneStep>();
  plain.setPages(stray);
  EXPECT_THROW(stray->sheet(), std::logic_error);
}

TEST(MainteSheet, AlertShowsTheCodesText) {
  wizard::useStringTable(&qvrMainteStrings);
  wizard::RecordingServices services;
  wizard::RecordingHost host;
  WizardSheet sheet(host, {}, services.services());
  sheet.showAlert(1006);
  sheet.showAlert(-215);
  wizard::useStringTable(nullptr);
  ASSERT_EQ(services.alerts.shown.size(), 2u);
  EXPECT_EQ(services.alerts.shown[0].message, platform::localisedString(qvrMainteStrings, "IDS_EER_COMMUNICATION"));
  EXPECT_NE(services.alerts.shown[0].message, "IDS_EER_COMMUNICATION");
  EXPECT_EQ(services.alerts.shown[0].informative, "Error code : 1006");
  EXPECT_EQ(services.alerts.shown[1].message, platform::localisedString(qvrMainteStrings, "IDS_ERR_BUG"));
}

// Every key the utility's code names, and every alert key, has a text.
TEST(MainteStrings, EveryKeyInTheCodeHasAText) {
  std::set<std::string> keys;
  namespace fs = std::filesystem;
  const fs::path root = fs::path(QVR7M_SOURCE_DIR) / "apps/maintenance";
  const std::regex key("\"(IDS_[A-Za-z0-9_]+)\"");
  for (const char* folder : {"app", "pages"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      auto extension = entry.path().extension();
      if (extension != ".cc" && extension != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      std::string source = text.str();
      for (std::sregex_iterator it(source.begin(), source.end(), key), end; it != end; ++it) {
        // "IDS_DAY_" + number is a key's stem, not a key.
        if (!it->str(1).ends_with('_')) keys.insert(it->str(1));
      }
    }
  }
  for (int code = -1000; code <= 2000; ++code) {
    auto alert = wizard::QvBidiWrap::getErrMsg(code);
    if (!alert.empty()) keys.insert(std::string(alert));
  }
  EXPECT_GT(keys.size(), 20u);  // the scan found the code
  for (const auto& name : keys) {
    EXPECT_NE(platform::localisedString(qvrMainteStrings, name), name) << name << " has no text";
  }
}

// The test-print note stands under steps that load paper, a dark T-shirt or
// a dark sheet: the step's own message names the medium, the note none.
TEST(MainteStrings, TheTestPrintNoteNamesNoMedium) {
  std::string note = platform::localisedString(qvrMainteStrings, "IDS_FIRE2_4");
  ASSERT_NE(note, "IDS_FIRE2_4");
  std::transform(note.begin(), note.end(), note.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* medium : {"paper", "shirt", "sheet", "film", "garment", "fabric", "cloth"}) {
    EXPECT_EQ(note.find(medium), std::string::npos) << medium;
  }
}

}  // namespace
}  // namespace qvr::mainte
