// Shared set-up of the panel tests: a fake host on the project's PPD,
// in-memory layouts, recorded alerts and a fake process table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dialog/core/memory_layout.h"
#include "dialog/core/pde_base_view.h"
#include "dialog/core/pde_host.h"
#include "dialog/core/pde_services.h"

namespace qvr::test {

// Returns the project's PPD as the panels' model.
dialog::PpdModel projectPpd();

// The dialog's callback object: a PPD whose marked choices follow every
// change, optional print settings, a paper and a printer name.
class FakeHost : public dialog::PdeHost {
 public:
  explicit FakeHost(dialog::PpdModel ppd) : ppd_(std::move(ppd)) {}
  bool answersWillChangePPDOptionKeyValue() const override { return answers; }
  const dialog::PpdModel* ppdFile() const override { return &ppd_; }
  void willChangePPDOptionKeyValue(const std::string& key, const std::string& choice) override;
  dialog::PrintSettings* printSettings() override { return hasSettings ? &settings : nullptr; }
  std::optional<std::string> pageFormatPaperName() const override { return paper; }
  std::string printerIdentifier() const override { return printer; }

  dialog::PpdModel& ppd() { return ppd_; }
  // Returns the marked choice of key (the PPD default when none is marked).
  std::string choice(const std::string& key) const;

  bool answers = true;
  bool hasSettings = true;
  dialog::PrintSettings settings;
  std::optional<std::string> paper = "16x18";
  std::string printer = "QVR7m";
  // Every willChangePPDOptionKeyValue, in order.
  std::vector<std::pair<std::string, std::string>> changes;

 private:
  dialog::PpdModel ppd_;
};

class FakeProcessTable : public dialog::ProcessTable {
 public:
  std::optional<bool> running(std::string_view name) const override {
    if (unreadable) return std::nullopt;
    return names.contains(std::string(name));
  }
  std::set<std::string> names;
  bool unreadable = false;
};

// A fixture with the project's PPD in host_ and services over fakes.
class PanelTest : public ::testing::Test {
 protected:
  PanelTest();

  // Returns a panel created on host_ with its layout loaded.
  template <typename Panel>
  std::unique_ptr<Panel> makePanel() {
    auto panel = std::make_unique<Panel>(services());
    EXPECT_TRUE(panel->initWithCallback(&host_));
    EXPECT_NE(panel->panelView(), nullptr);
    return panel;
  }
  // Returns a panel as the dialog shows it (created, then willShow).
  template <typename Panel>
  std::unique_ptr<Panel> showPanel() {
    auto panel = makePanel<Panel>();
    panel->willShow();
    return panel;
  }
  dialog::PdeServices services();

  // Marks a stored PPD choice on the host, as an earlier dialog left it.
  void store(const std::string& key, const std::string& value) { host_.ppd().mark(key, value); }

  FakeHost host_;
  dialog::MemoryLayoutLoader layouts_;
  // The layouts panels get: in memory unless a test sets another loader.
  dialog::LayoutLoader* loader_ = &layouts_;
  dialog::RecordingAlertSink alerts_;
  FakeProcessTable processes_;
  int setupMode_ = 0;
  int colourPanelCloses_ = 0;
};

// Controls of a shown panel by outlet name (the test fails on a wrong kind).
dialog::Control* control(dialog::PDEBaseView& panel, std::string_view outlet);
dialog::SliderControl& slider(dialog::PDEBaseView& panel, std::string_view outlet);
dialog::MatrixControl& matrix(dialog::PDEBaseView& panel, std::string_view outlet);
dialog::ButtonControl& button(dialog::PDEBaseView& panel, std::string_view outlet);
dialog::PopUpMenuControl& popUp(dialog::PDEBaseView& panel, std::string_view outlet);
dialog::TextFieldControl& textField(dialog::PDEBaseView& panel, std::string_view outlet);

// What a user does: each runs the control's action afterwards.
void moveSlider(dialog::PDEBaseView& panel, std::string_view outlet, double value);
void setCheckBox(dialog::PDEBaseView& panel, std::string_view outlet, bool on);
void choosePopUp(dialog::PDEBaseView& panel, std::string_view outlet, const std::string& keyword);
void chooseCell(dialog::PDEBaseView& panel, std::string_view outlet, int cell);

// Returns the working value of key ("<none>" when the panel holds none).
std::string working(const dialog::PDEBaseView& panel, const std::string& key);

// A private driver folder (QVR7M_DRIVER_DIR) holding "QVR7m.plist" with the
// given SetupMode, for the option functions' own look-up.
class ScopedDriverFolder {
 public:
  explicit ScopedDriverFolder(int setupMode);
  ~ScopedDriverFolder();
  ScopedDriverFolder(const ScopedDriverFolder&) = delete;
  ScopedDriverFolder& operator=(const ScopedDriverFolder&) = delete;

 private:
  std::string folder_;
  std::optional<std::string> previous_;
};

// Runs the process in a German locale (decimal comma), built into the build
// tree with localedef, until it goes; then back to "C".
class ScopedCommaLocale {
 public:
  ScopedCommaLocale();
  ~ScopedCommaLocale();
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;
  // Whether the locale is in force and writes 1.5 as "1,5".
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace qvr::test
