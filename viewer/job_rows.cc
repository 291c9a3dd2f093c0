// The status column and the detail table of a job.
#include "viewer/job_rows.h"

namespace qvr::viewer {

std::vector<StatusItem> statusColumn(const ZepString& job) {
  std::vector<StatusItem> items;
  // Offsets run down from the top. Each row adds its advance before it is stored, so in a job
  // without white ink the job name sits at 44, the date at 68 and the first separator at 80.
  int offset = 20;
  // White jobs list more rows, so their rows sit closer.
  const int rowAdvance = job.useWhiteInk() ? 16 : 24;
  auto item = [&](const char* key, std::string value) {
    offset += rowAdvance;
    items.push_back({StatusItem::Kind::Row, key, std::move(value), offset});
  };
  auto separator = [&] {
    offset += 12;
    items.push_back({StatusItem::Kind::Separator, {}, {}, offset});
  };
  item("IDS_STATIC_JOBNAME", job.JobName());
  item("IDS_STATIC_DATE", job.Date());
  separator();
  item("IDS_STATIC_PLATEN", job.PlatenSize());
  item("IDS_STATIC_METHOD", job.PrintMethod());
  item("IDS_STATIC_RESOLUTION", job.Resolution());
  separator();
  item("IDS_STATIC_FFVOLUME", job.FFVolume());
  item("IDS_STATIC_INKSET", job.InkSet());
  if (job.useWhiteInk()) {
    item("IDS_STATIC_INKVER", job.InkVersion());
    item("IDS_STATIC_WHITENESS", job.Highlight());
    item("IDS_STATIC_CURVE", job.Mask());
    item("IDS_STATIC_WENHANCE", job.WhiteEnhance());
    item("IDS_STATIC_TIME", job.PrintTime());
    item("IDS_STATIC_MAX", job.WhiteMax());
    item("IDS_STATIC_ANTIBLUR", job.Antiblur());
    item("IDS_STATIC_BLACKINK", job.BlackInk());
  } else {
    item("IDS_STATIC_COLOR", job.ColorVolume());
    item("IDS_STATIC_GROWBLACK", job.EnhanceBlack());
  }
  // The W variant of the label is used only for a film job with no colour ink.
  item(!job.useColorInk() && job.isFilm() ? "IDS_STATIC_MULTIPASSW" : "IDS_STATIC_MULTIPASS", job.MultiPass());
  // The detail button takes a fixed 24 whatever the row advance is.
  offset += 24;
  items.push_back({StatusItem::Kind::DetailButton, {}, {}, offset});
  separator();
  item("IDS_STATIC_INK_CMYK", job.ColorInk());
  if (job.useWhiteInk()) item("IDS_STATIC_INK_W", job.WhiteInk());
  item("IDS_STATIC_INK_FF", job.FinishingFluid());
  item("IDS_STATIC_PRINT", job.PrintNumber());
  separator();
  return items;
}

RectUp statusLabelRect(const StatusItem& item, double viewHeight) {
  // The y is the view height less the offset, turning a top-down offset into y-up. Example: height
  // 600 and offset 44 give y 556.
  return {20, viewHeight - item.offset, 235, 18};
}

RectUp statusValueRect(const StatusItem& item, double viewHeight) {
  return {255, viewHeight - item.offset, 165, 18};
}

RectUp statusSeparatorRect(const StatusItem& item, double viewHeight) {
  // The line sits 4 points above the entry's y.
  return {20, viewHeight - item.offset + 4, 400, 1};
}

RectUp statusButtonOrigin(const StatusItem& item, double viewHeight) {
  // The button's origin sits 6 points below the entry's y.
  return {20, viewHeight - item.offset - 6, 0, 0};
}

// The rows follow the ink flags. A white-and-colour job can show the colour row twice: once before
// the white settings when it is film, and again in the else branch if it has no white ink. The
// SPAN key is used for both the divide and the pause span. Special1 and Special2 balances appear
// under the green/orange keys for special ink and under the fluor keys for fluor ink. The empty
// rows split the table into three groups.
std::vector<DetailRow> detailRows(const ZepString& job) {
  std::vector<DetailRow> rows;
  auto row = [&rows](const char* key, std::string value) { rows.push_back({key, std::move(value)}); };
  const bool white = job.useWhiteInk();
  const bool whiteColour = job.isWhiteColor();
  const bool colour = job.useColorInk();
  row("IDS_STATIC_JOBNAME", job.JobName());
  row("IDS_STATIC_DATE", job.Date());
  row("IDS_STATIC_PLATEN", job.PlatenSize());
  row("IDS_STATIC_HEIGHT", job.PlatenHeight());
  row("IDS_STATIC_METHOD", job.PrintMethod());
  if (whiteColour) row("IDS_STATIC_MODE", job.EcoMode());
  row("IDS_STATIC_FFVOLUME", job.FFVolume());
  row("IDS_STATIC_RESOLUTION", job.Resolution());
  row("IDS_STATIC_INKSET", job.InkSet());
  if (whiteColour && job.isFilm()) row("IDS_STATIC_COLOR", job.ColorVolume());
  if (white) {
    row("IDS_STATIC_INKVER", job.InkVersion());
    row("IDS_STATIC_WHITENESS", job.Highlight());
    row("IDS_STATIC_CURVE", job.Mask());
    row("IDS_STATIC_WENHANCE", job.WhiteEnhance());
    row("IDS_STATIC_TIME", job.PrintTime());
    row("IDS_STATIC_MAX", job.WhiteMax());
    row("IDS_STATIC_ANTIBLUR", job.Antiblur());
  } else {
    row("IDS_STATIC_COLOR", job.ColorVolume());
    row("IDS_STATIC_GROWBLACK", job.EnhanceBlack());
  }
  if (white) {
    row("IDS_STATIC_DIVIDE", job.Divide());
    row("IDS_STATIC_SPAN", job.DivideSpan());
  }
  if (whiteColour) {
    row("IDS_STATIC_PAUSE", job.Pause());
    row("IDS_STATIC_SPAN", job.PauseSpan());
  }
  if (white) row("IDS_STATIC_BLACKINK", job.BlackInk());
  row(!colour && job.isFilm() ? "IDS_STATIC_MULTIPASSW" : "IDS_STATIC_MULTIPASS", job.MultiPass());
  // An empty row closes the first group.
  rows.push_back({});
  if (white) {
    row("IDS_STATIC_TRANSPAENT", job.Transpaent());
    row("IDS_STATIC_TOLEANCE", job.Toleance());
    row("IDS_STATIC_WHITEMIN", job.WhiteMin());
    row("IDS_STATIC_CHOKE", job.Choke());
  }
  row("IDS_STATIC_SATURATION", job.Saturation());
  row("IDS_STATIC_BRIGHTNESS", job.Brightness());
  row("IDS_STATIC_CONTRAST", job.Contrast());
  if (colour && !job.isBlackOnly()) {
    row("IDS_STATIC_CYAN", job.CyanBalance());
    row("IDS_STATIC_MAGENTA", job.MagentaBalance());
    row("IDS_STATIC_YELLOW", job.YellowBalance());
  }
  if (colour) row("IDS_STATIC_BLACK", job.BlackBalance());
  if (colour && job.useSpecialInk()) {
    row("IDS_STATIC_GREEN", job.Special1Balance());
    row("IDS_STATIC_ORANGE", job.Special2Balance());
  }
  if (colour && job.useFluorInk()) {
    row("IDS_STATIC_FLPINK", job.Special1Balance());
    row("IDS_STATIC_FLYELLOW", job.Special2Balance());
  }
  row("IDS_STATIC_UNIDIRECTION", job.UniDirection());
  rows.push_back({});
  row("IDS_STATIC_INK_CMYK", job.ColorInk());
  if (white) row("IDS_STATIC_INK_W", job.WhiteInk());
  row("IDS_STATIC_INK_FF", job.FinishingFluid());
  row("IDS_STATIC_PRINT", job.PrintNumber());
  return rows;
}

// The count depends only on the ink flags, with 2 more rows for special or fluor ink. Example: a
// colour job with special ink, not white, white-colour or black-only, gives 24 + 2 = 26, which is
// what detailRows yields for it.
int detailRowCount(const ZepString& job) {
  const int s = job.useSpecialInk() || job.useFluorInk() ? 1 : 0;
  if (job.isWhiteColor()) return (job.isFilm() ? 41 : 40) + 2 * s;
  if (job.useWhiteInk()) return 33;
  if (job.isBlackOnly()) return 21;
  return 24 + 2 * s;
}

}  // namespace qvr::viewer
