// Main panel rules: the ink set governs eco mode and the 12HQ resolution, and
// saving holds the white settings to the chosen resolution's limits.
#include "dialog/core/main_setting.h"

#include <algorithm>
#include <cmath>

#include "dialog/core/text_numbers.h"

namespace qvr::dialog {
namespace {

const std::vector<KeyBinding> kBindings = {
    {"ZePlatenHeight", "popupPlatenHeight", "labelPlatenHeight"},
    {"ZeInk", "popupInk", "labelInk"},
    {"ZeFinishing", "sliderFinishing", "labelFinishing", "textFinishing"},
    // The eco-mode row goes by the option's own text: "White" alone read as
    // a choice of white ink.
    {"ZeEcoMode", "matrixWhite", "labelWhite"},
    {"ZeResolution", "matrixResolution", "labelResolution"},
};

// Resolution cell tags: 4 needs white ink, 1 takes its place without.
constexpr int kTagWhiteOnly = 4;
constexpr int kTagFallback = 1;

// Highest highlight the resolution cell of that tag allows.
int maximumHighlightOfTag(int tag) {
  switch (tag) {
    case 2:
      return 3;
    case 4:
      return 5;
    case 3:
      return 1;
    default:
      return 13;
  }
}

int cellOfTag(const MatrixControl& matrix, int tag) {
  for (int cell = 0; cell < matrix.cellCount(); ++cell) {
    if (matrix.cellTag(cell) == tag) return cell;
  }
  return -1;
}

}  // namespace

bool QVMainSetting::initWithCallback(PdeHost* host) {
  if (!PDEBaseView::initWithCallback(host)) return false;
  setPDEName("QVMainSetting");
  setKeyBindings(&kBindings);
  return true;
}

std::string QVMainSetting::panelName() const {
  return localizedString("QVMainSetting");
}

SummaryInfo QVMainSetting::summaryInfo() {
  SummaryInfo summary = PDEBaseView::summaryInfo();
  if (getSetting("ZeInk").value_or("") != "WhiteColor") {
    if (const auto title = ppdTitle("ZeEcoMode")) summary.remove(*title);
  }
  return summary;
}

void QVMainSetting::initializeControls() {
  PDEBaseView::initializeControls();
  Layout* layout = panelView();
  if (!layout) return;
  // A layout that places these labels gets their texts.
  const std::pair<const char*, const char*> labels[] = {{"labelMode", "MODE"}, {"labelColor", "COLOR"}};
  for (const auto& [outlet, key] : labels) {
    Control* control = layout->control(outlet);
    if (control && control->kind() == ControlKind::kTextField) {
      static_cast<TextFieldControl*>(control)->setText(localizedString(key));
    }
  }
}

void QVMainSetting::PPDOptionKeyValueDidChange(Control* control) {
  PDEBaseView::PPDOptionKeyValueDidChange(control);
  // The other panels read the ink set back from the stores: store it now.
  if (determineKey(control) == "ZeInk") {
    if (const auto ink = captureControl("ZeInk")) {
      setSetting(*ink, "ZeInk");
      constrainControls();
    }
  }
}

MatrixControl* QVMainSetting::resolutionMatrix() const {
  Control* control = determineUI("ZeResolution");
  return control && control->kind() == ControlKind::kMatrix ? static_cast<MatrixControl*>(control) : nullptr;
}

void QVMainSetting::saveValues() {
  // The limits follow the resolution cell on screen; without a layout there
  // is nothing chosen to limit by.
  if (MatrixControl* matrix = resolutionMatrix()) {
    const int maximum = maximumHighlightOfTag(matrix->cellTag(matrix->selectedCell()));
    long long highlight = 0;
    if (const auto stored = getSetting("ZeHighlight")) {
      highlight = boundedInteger(*stored);
      if (highlight > maximum) {
        setSetting(stringFromInteger(maximum), "ZeHighlight");
        highlight = maximum;
      }
    }
    double enhance = 0;
    if (const auto stored = getSetting("ZeWEnhance")) {
      enhance = leadingNumber(*stored);
      const double room = static_cast<double>(maximum - highlight);
      if (enhance > room) {
        setSetting(formatFixed(room, 6), "ZeWEnhance");
        enhance = room;
      }
    }
    if (const auto stored = getSetting("ZeAntiblur")) {
      const long long limit = std::max(0LL, static_cast<long long>(std::min(2 * enhance, 3.0)));
      if (boundedInteger(*stored) > limit) setSetting(stringFromInteger(limit), "ZeAntiblur");
    }
  }
  PDEBaseView::saveValues();
}

void QVMainSetting::constrainControls() {
  PDEBaseView::constrainControls();
  const int ink = inkFromString(getSetting("ZeInk").value_or(""));
  const bool white = ink == 1 || ink == 2;
  setKeyEnabled("ZeEcoMode", ink == 2);
  MatrixControl* matrix = resolutionMatrix();
  if (!matrix) return;
  const int whiteCell = cellOfTag(*matrix, kTagWhiteOnly);
  if (!white && whiteCell >= 0 && matrix->selectedCell() == whiteCell) {
    const int fallback = cellOfTag(*matrix, kTagFallback);
    if (fallback >= 0) {
      matrix->selectCell(fallback);
      if (const auto keyword = matrix->cellKeyword(fallback)) setWorkingValue("ZeResolution", *keyword);
    }
  }
  if (whiteCell >= 0) matrix->setCellEnabled(whiteCell, white);
}

}  // namespace qvr::dialog
