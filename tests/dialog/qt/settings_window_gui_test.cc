// The print-settings window over a fake destination: tabs drive the panels
// as the platform's dialog drives its panes, and the summary tab.
#include <QTabWidget>
#include <QTreeWidget>
#include <set>

#include "dialog/cups/settings_window.h"
#include "dialog/qt/widget_layout.h"
#include "dialog_fixture.h"
#include "tests/support/qt_application.h"

namespace qvr::test {
namespace {

// The window's host over the fake dialog host.
class FakeSettingsHost : public dialog::SettingsHost {
 public:
  // FakeSettingsHost forwards PPD, settings and paper calls to FakeHost. Saving, option checks and
  // printing are recorded here instead of reaching a scheduler.
  explicit FakeSettingsHost(FakeHost& inner) : inner_(inner) {}
  const dialog::PpdModel* ppdFile() const override { return inner_.ppdFile(); }
  void willChangePPDOptionKeyValue(const std::string& key, const std::string& choice) override {
    inner_.willChangePPDOptionKeyValue(key, choice);
  }
  dialog::PrintSettings* printSettings() override { return inner_.printSettings(); }
  std::optional<std::string> pageFormatPaperName() const override { return inner_.pageFormatPaperName(); }
  std::string printerIdentifier() const override { return inner_.printerIdentifier(); }
  void setPaperName(const std::string& name) override { inner_.paper = name; }
  // Each save is counted, and no error is reported.
  std::optional<std::string> save() const override {
    ++saves;
    return std::nullopt;
  }
  // Tests set checkCode to a driver error code to simulate a refused option; 0 lets printing go
  // ahead.
  int checkOptions() const override { return checkCode; }
  // Each printed path is recorded in order, and the call always returns 1.
  int printFile(const std::string& path, std::string*) const override {
    printed.push_back(path);
    return 1;
  }
  int checkCode = 0;
  // These are mutable so the const overrides can record calls.
  mutable int saves = 0;
  mutable std::vector<std::string> printed;

 private:
  FakeHost& inner_;
};

class SettingsWindowGuiTest : public PanelTest {
 protected:
  // settingsHost_ wraps host_, which comes from the base class and is therefore built first.
  SettingsWindowGuiTest() : settingsHost_(host_) {
    ensureQtApplication();
    loader_ = &widgets_;
  }
  std::unique_ptr<dialog::SettingsWindow> window(std::vector<std::string> files = {}) {
    return std::make_unique<dialog::SettingsWindow>(settingsHost_, std::move(files), services());
  }
  // Collects the key of every change, with repeats merged.
  std::set<std::string> changedKeys() const {
    std::set<std::string> keys;
    for (const auto& [key, value] : host_.changes) keys.insert(key);
    return keys;
  }
  dialog::WidgetLayoutLoader widgets_;
  FakeSettingsHost settingsHost_;
};

TEST_F(SettingsWindowGuiTest, TabsShowAndHidePanelsAndOnlyTheShownOneSaves) {
  auto w = window();
  // Five tabs: the four panels plus a summary tab at index 4.
  ASSERT_EQ(w->tabs()->count(), 5);
  EXPECT_EQ(w->tabs()->tabText(0).toStdString(), "Main");
  EXPECT_TRUE(host_.changes.empty());  // showing a tab sends no PPD change

  // Moving off tab 0 hides the main panel, which sends exactly its five keys.
  w->tabs()->setCurrentIndex(1);  // the main panel hides: its keys are saved
  EXPECT_EQ(changedKeys(),
            (std::set<std::string>{"ZePlatenHeight", "ZeInk", "ZeFinishing", "ZeEcoMode", "ZeResolution"}));
  host_.changes.clear();
  // After the clear, save sends only keys in the shown ink panel's outputBin, and ZeInk is not
  // among them.
  EXPECT_TRUE(w->save());
  EXPECT_EQ(settingsHost_.saves, 1);
  for (const std::string& key : changedKeys()) EXPECT_TRUE(w->panels()[1]->outputBin().contains(key)) << key;
  EXPECT_FALSE(changedKeys().contains("ZeInk"));
}

TEST_F(SettingsWindowGuiTest, SummaryTabListsWhatEachInkSetKeeps) {
  store("ZeInk", "WhiteOnly");
  auto w = window();
  w->tabs()->setCurrentIndex(4);
  auto* tree = w->findChild<QTreeWidget*>("summary");
  ASSERT_NE(tree, nullptr);
  // One top-level item per panel, with the titles of that panel's summary entries as its children.
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  std::map<std::string, std::set<std::string>> titles;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* panel = tree->topLevelItem(i);
    for (int j = 0; j < panel->childCount(); ++j) {
      titles[panel->text(0).toStdString()].insert(panel->child(j)->text(0).toStdString());
    }
  }
  // Under WhiteOnly, the machine panel keeps only uni-directional printing, the same result as its
  // own panel test.
  EXPECT_EQ(titles["Machine"], std::set<std::string>{"Uni-Directional Printing"});
  EXPECT_FALSE(titles["Main"].contains("Eco Mode"));
  EXPECT_TRUE(titles["Ink"].contains("Highlight"));
  EXPECT_FALSE(titles["Ink"].contains("Ink Volume"));
  EXPECT_FALSE(titles["Advanced"].contains("Minimum White"));
  EXPECT_TRUE(titles["Advanced"].contains("Transparent Color"));
}

TEST_F(SettingsWindowGuiTest, PrintStopsAtTheFirstVetoWithOneAlert) {
  // A4 vetoes at the first file: one alert for two files, and nothing printed.
  host_.paper = "A4";
  auto w = window({"a.pdf", "b.pdf"});
  EXPECT_FALSE(w->print());
  EXPECT_EQ(alerts_.alerts.size(), 1u);
  EXPECT_TRUE(settingsHost_.printed.empty());
  host_.paper = "7x8";
  // With 7x8, both files print in the order given.
  EXPECT_TRUE(w->print());
  EXPECT_EQ(settingsHost_.printed, (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST_F(SettingsWindowGuiTest, ARefusedOptionIsNamedByItsTitle) {
  host_.paper = "7x8";
  auto w = window({"a.pdf"});
  // -1118 and -1120 are named by option title; for -1102 only the code is checked in the message.
  for (const auto& [code, named] : std::vector<std::pair<int, std::string>>{
           {-1118, "Choke (error -1118)"}, {-1120, "Saturation (error -1120)"}, {-1102, "(error -1102)"}}) {
    settingsHost_.checkCode = code;
    EXPECT_FALSE(w->print());
    ASSERT_FALSE(alerts_.alerts.empty());
    EXPECT_NE(alerts_.alerts.back().message.find(named), std::string::npos) << alerts_.alerts.back().message;
  }
  // No refused code lets any file print.
  EXPECT_TRUE(settingsHost_.printed.empty());
}

}  // namespace
}  // namespace qvr::test
