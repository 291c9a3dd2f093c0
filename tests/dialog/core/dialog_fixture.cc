// Fakes and helpers of the panel tests.
#include "dialog_fixture.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "dialog/cups/ppd_model_reader.h"

namespace qvr::test {

// Reads the PPD from the source tree; if reading fails the expectation marks the test failed, but
// the test goes on with an empty model instead of crashing.
dialog::PpdModel projectPpd() {
  auto model = dialog::readPpdModel(std::string(QVR7M_SOURCE_DIR) + "/resources/qvr7m.ppd");
  EXPECT_TRUE(model.has_value());
  return model ? *model : dialog::PpdModel();
}

// Records the change before marking it, so `changes` keeps the full sequence in call order while
// the PPD's marked choice always shows the latest call.
void FakeHost::willChangePPDOptionKeyValue(const std::string& key, const std::string& choice) {
  changes.emplace_back(key, choice);
  ppd_.mark(key, choice);
}

// A key whose option exists but has nothing marked gives the option's default; a key the PPD lacks
// gives "<no option>", so comparisons fail with a readable value.
std::string FakeHost::choice(const std::string& key) const {
  const dialog::PpdModel::Option* option = ppd_.find(key);
  if (!option) return "<no option>";
  return option->marked.value_or(option->defaultChoice);
}

// Each fixture starts from a fresh copy of the project PPD.
PanelTest::PanelTest() : host_(projectPpd()) {}

// Starts from the standard services over the current loader_ and alerts_, then swaps in the fake
// process table and counters. The lambdas capture this, so the services must not outlive the
// fixture. setupMode_ is read on each call, so a test may change it after the panel exists.
// loader_ is read now, so a test that swaps loaders must do so before makePanel.
dialog::PdeServices PanelTest::services() {
  dialog::PdeServices s = dialog::standardServices(*loader_, alerts_);
  s.processes = &processes_;
  s.setupMode = [this] { return setupMode_; };
  s.closeColourPanel = [this] { ++colourPanelCloses_; };
  return s;
}

// Gives null when the panel has no layout or no such outlet, with a failed expectation naming the
// outlet.
dialog::Control* control(dialog::PDEBaseView& panel, std::string_view outlet) {
  dialog::Layout* layout = panel.panelView();
  dialog::Control* found = layout ? layout->control(outlet) : nullptr;
  EXPECT_NE(found, nullptr) << outlet;
  return found;
}

namespace {

// Throws rather than returning null, so a missing or wrong-kind control ends the test at once; a
// null from control() fails the dynamic_cast the same way.
template <typename T>
T& controlOf(dialog::PDEBaseView& panel, std::string_view outlet) {
  auto* found = dynamic_cast<T*>(control(panel, outlet));
  if (!found) throw std::runtime_error("no control " + std::string(outlet) + " of that kind");
  return *found;
}

}  // namespace

dialog::SliderControl& slider(dialog::PDEBaseView& panel, std::string_view outlet) {
  return controlOf<dialog::SliderControl>(panel, outlet);
}
dialog::MatrixControl& matrix(dialog::PDEBaseView& panel, std::string_view outlet) {
  return controlOf<dialog::MatrixControl>(panel, outlet);
}
dialog::ButtonControl& button(dialog::PDEBaseView& panel, std::string_view outlet) {
  return controlOf<dialog::ButtonControl>(panel, outlet);
}
dialog::PopUpMenuControl& popUp(dialog::PDEBaseView& panel, std::string_view outlet) {
  return controlOf<dialog::PopUpMenuControl>(panel, outlet);
}
dialog::TextFieldControl& textField(dialog::PDEBaseView& panel, std::string_view outlet) {
  return controlOf<dialog::TextFieldControl>(panel, outlet);
}

void moveSlider(dialog::PDEBaseView& panel, std::string_view outlet, double value) {
  // A slider shows its key's value in effectContent; the key is the one the
  // panel maps the slider to.
  dialog::SliderControl& s = slider(panel, outlet);
  // ASSERT_TRUE returns only from this helper, so when no key is mapped the action is skipped but
  // the calling test continues.
  const auto key = panel.determineKey(&s);
  ASSERT_TRUE(key.has_value()) << outlet;
  // The value goes into effectContent under the mapped key, not into the slider; the panel's
  // action reads it from there.
  panel.panelView()->effectContent().setValue(*key, value);
  panel.PPDOptionKeyValueDidChange(&s);
}

void setCheckBox(dialog::PDEBaseView& panel, std::string_view outlet, bool on) {
  dialog::ButtonControl& b = button(panel, outlet);
  b.setOn(on);
  panel.PPDOptionKeyValueDidChange(&b);
}

// Walks every item, so if several share the keyword the last one wins; if none match, the
// selection stays put and the ASSERT returns before the action runs.
void choosePopUp(dialog::PDEBaseView& panel, std::string_view outlet, const std::string& keyword) {
  dialog::PopUpMenuControl& menu = popUp(panel, outlet);
  for (int item = 0; item < menu.itemCount(); ++item) {
    if (menu.itemKeyword(item) == keyword) menu.selectItem(item);
  }
  ASSERT_EQ(menu.itemKeyword(menu.selectedItem()), keyword);
  panel.PPDOptionKeyValueDidChange(&menu);
}

// The cell index goes to selectCell unchecked.
void chooseCell(dialog::PDEBaseView& panel, std::string_view outlet, int cell) {
  dialog::MatrixControl& m = matrix(panel, outlet);
  m.selectCell(cell);
  panel.PPDOptionKeyValueDidChange(&m);
}

std::string working(const dialog::PDEBaseView& panel, const std::string& key) {
  const auto it = panel.outputBin().find(key);
  return it == panel.outputBin().end() ? "<none>" : it->second;
}

ScopedDriverFolder::ScopedDriverFolder(int setupMode) {
  char pattern[] = "/tmp/qvr-dialog-driver-XXXXXX";
  // mkdtemp fills in the XXXXXX of pattern in place, so on success pattern holds the created
  // folder's path.
  folder_ = ::mkdtemp(pattern) ? pattern : "";
  std::ofstream(folder_ + "/QVR7m.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      << "\t<key>SetupMode</key>\n\t<integer>" << setupMode << "</integer>\n</dict>\n</plist>\n";
  // The earlier value is kept so the destructor can put it back; the variable is then set to the
  // folder with a trailing slash.
  if (const char* old = ::getenv("QVR7M_DRIVER_DIR")) previous_ = old;
  ::setenv("QVR7M_DRIVER_DIR", (folder_ + "/").c_str(), 1);
}

// Restores or removes the variable, then deletes the folder; the error_code overload keeps
// remove_all from throwing in a destructor.
ScopedDriverFolder::~ScopedDriverFolder() {
  if (previous_) {
    ::setenv("QVR7M_DRIVER_DIR", previous_->c_str(), 1);
  } else {
    ::unsetenv("QVR7M_DRIVER_DIR");
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

ScopedCommaLocale::ScopedCommaLocale() {
  const std::string folder = std::string(QVR7M_BINARY_DIR) + "/test-locales";
  const std::string locale = folder + "/de_DE.UTF-8";
  // localedef runs only when LC_NUMERIC is missing, so later runs reuse the locale already built
  // in the build tree.
  if (!std::filesystem::exists(locale + "/LC_NUMERIC")) {
    std::filesystem::create_directories(folder);
    const std::string command = "localedef -i de_DE -f UTF-8 " + locale + " >/dev/null 2>&1";
    (void)std::system(command.c_str());
  }
  // If the locale still could not be built, or setlocale fails below, the constructor returns with
  // active_ false.
  if (!std::filesystem::exists(locale + "/LC_NUMERIC")) return;
  ::setenv("LOCPATH", folder.c_str(), 1);
  {
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps the parsed LOCPATH for the process's lifetime.
    __lsan::ScopedDisabler glibcKeepsTheLocalePath;
#endif
    // Sets both the C locale and the C++ global locale, so printf-style and stream formatting both
    // switch to the decimal comma.
    if (!::setlocale(LC_ALL, "de_DE.UTF-8")) return;
    std::locale::global(std::locale("de_DE.UTF-8"));
  }
  // 1.5 printed with %g reads "1,5" only when the comma locale really governs C formatting.
  char check[16];
  std::snprintf(check, sizeof check, "%g", 1.5);
  active_ = std::string(check) == "1,5";
}

// Resets to the classic and "C" locales whether or not the constructor succeeded; LOCPATH is left
// as set.
ScopedCommaLocale::~ScopedCommaLocale() {
  std::locale::global(std::locale::classic());
  ::setlocale(LC_ALL, "C");
}

}  // namespace qvr::test
