/*
 * Runs the two-step log download. Step 0 asks for a folder and, when left forward, fixes the full
 * file path from the printer's serial number and the clock. Step 1 downloads the log into that
 * path while a progress bar advances once per chunk. The path is kept in one function-local static
 * shared by all instances. The bar comes from the environment's binding when the view loads, with
 * NoBar as the fallback, and the buttons are readjusted once the download returns.
 */
#include "apps/maintenance/pages/settings/log_pages.h"

#include <algorithm>
#include <filesystem>

#include "apps/maintenance/pages/settings/log_file.h"
#include "apps/maintenance/pages/settings/page_texts.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {

using wizard::localizedString;
using wizard::setLocalizedText;

namespace {

// The fixed texts of the steps.
constexpr OutletText kTexts[] = {
    {"label1Step", "IDS_STEP1"},     {"label1Title", "IDS_LOG1_1"}, {"label1Message", "IDS_LOG1_2"},
    {"button1Browse", "IDS_BROWSE"}, {"label2Step", "IDS_STEP2"},   {"label2Title", "IDS_LOG2_1"},
};

std::string& currentLogPath() {
  // A function-local static, created on first use and shared by every LogPages in the process.
  static std::string path;
  return path;
}

// Stands in until the view is loaded, so a missing binding never crashes.
class NoBar : public ProgressBar {
 public:
  int value() const override { return value_; }
  void setValue(int value) override { value_ = value; }
  int minimum() const override { return 0; }
  int maximum() const override { return maximum_; }
  void setMaximum(int maximum) override { maximum_ = maximum; }

 private:
  int value_ = 0;
  // Replaced by kLogProgressMax in viewDidLoad.
  int maximum_ = 100;
};

}  // namespace

const std::string& LogPages::logFilePath() {
  return currentLogPath();
}

void LogPages::viewDidLoad() {
  // The bar exists before the base behaviour runs the first step.
  progress_ = env_.progressBar ? env_.progressBar(view()) : nullptr;
  if (!progress_) progress_ = std::make_unique<NoBar>();
  progress_->setMaximum(kLogProgressMax);
  TaskPages::viewDidLoad();
}

void LogPages::setLanguage() {
  setLocalizedTexts(*this, kTexts);
}

void LogPages::startPage(int step) {
  // Steps beyond 1 start nothing.
  if (step == 0) startPage1();
  if (step == 1) startPage2();
}

bool LogPages::stopPage(int step) {
  return step == 0 ? stopPage1() : true;
}

void LogPages::controlAction(std::string_view outlet) {
  if (outlet == "button1Browse") pushBrowse();
}

void LogPages::pushBrowse() {
  wizard::Control& field = control("text1File");
  // The chooser opens at the field's current text; an empty result leaves the field unchanged.
  if (std::optional<std::string> folder = sheet().services().files->chooseFolder(field.text())) field.setText(*folder);
}

void LogPages::startPage1() {
  control("text1File").setText(defaultLogFolder(env_.desktop, env_.home));
}

bool LogPages::stopPage1() {
  std::string code, serial, mac;
  // The serial number is needed for the file name, so a failed read refuses the step before the
  // folder is checked.
  if (const int r = sheet().getIdentifiers(code, serial, mac); r != 0) {
    sheet().showAlert(r);
    return false;
  }
  const std::string folder = control("text1File").text();
  // An empty field would put the file into whatever folder the program
  // runs in: refuse it like a missing folder.
  const std::string path =
      folder.empty() ? std::string()
                     : (std::filesystem::path(folder) / logFileName(serial, sheet().services().clock->now())).string();
  if (path.empty() || !isCreateFile(path)) {
    sheet().services().alerts->showCritical(localizedString("IDS_LOG1_FAILED"), "");
    return false;
  }
  // Only a path that passed both checks replaces the stored one.
  currentLogPath() = path;
  return true;
}

void LogPages::startPage2() {
  wizard::Control& message = control("label2Message");
  setLocalizedText(message, "IDS_LOG2_2");
  progress_->setValue(progress_->minimum());
  sheet().runCallback(0);
  // getLog returns only when the download ends; the callback runs once per chunk, and the events
  // it pumps keep the window responsive meanwhile.
  const int r = sheet().getLog(currentLogPath(), [this](int) {
    // A log longer than the bar keeps it full.
    progress_->setValue(std::min(progress_->value() + 1, progress_->maximum()));
    if (env_.pumpEvents) env_.pumpEvents();
    return true;
  });
  if (r == 0) {
    message.setText(currentLogPath() + "\n" + localizedString("IDS_LOG2_3"));
    progress_->setValue(progress_->maximum());
  } else {
    setLocalizedText(message, "IDS_LOG2_FAILED");
    // On failure the bar drops back to empty rather than showing a partial count.
    progress_->setValue(progress_->minimum());
  }
  adjustWizardButton();
}

}  // namespace qvr::mainte
