/*
 * Turns a checked garment job into the records the colour stages take, for four job kinds, opens
 * both stages on them and allocates line buffers. colourJob converts the option, then overwrites
 * the ink limit, black factor and resource paths with fixed choices from the generated driver
 * folder. ColourStages opens the colour match before the ink conversion and keeps each error code,
 * and its destructor closes only the handles that came back live.
 */
#include "pipeline/colour_line_fixture.h"

#include <array>
#include <cstring>

#include "pipeline/base/layer_plan.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour_fixture.h"
#include "pipeline/option_fixture.h"

namespace qvr::test {

namespace {
void setPath(char (&field)[260], const std::string& name) {
  setText(field, generatedDriverFolder() + name);
}
}  // namespace

// inkMode is set before the conversions, which read it; the fields written after them replace
// whatever the conversions filled in.
ColourJob colourJob(ColourJobKind kind) {
  _QVR7M_OPTION o = garmentJob();
  if (kind == ColourJobKind::ColourOnly) o.inkMode = 0;
  if (kind == ColourJobKind::WhiteOnly) o.inkMode = 1;
  ColourJob job;
  job.print = QVR7m_OptionToPrintInfo(o);
  job.output = QVR7m_OptionToOutputInfo(1, o);
  LayerPlan plan;
  // A missing layer plan fails the test without stopping it, and the job is still returned.
  if (selectLayerPlan(job.print, job.output, plan) != 0) ADD_FAILURE() << "no layer plan";
  // What the resource selection picks for these jobs at 1200 dpi.
  job.output.inkLimit = 180;
  job.output.blackFactor = 1.0f;
  setPath(job.output.contrastPath, "QVR7mN.zeia");
  switch (kind) {
    case ColourJobKind::WhiteColour:
      setPath(job.output.lutPath, "QVR7mN_HR_WCMYK.zel");
      setPath(job.output.calibrationPath, "QVR7mN_HR_WCMYK.zec");
      job.colourCount = 4;
      break;
    case ColourJobKind::ColourOnly:
      setPath(job.output.lutPath, "QVR7mN_HR_CO.zel");
      setPath(job.output.calibrationPath, "QVR7mC_HR_SP.zec");
      job.colourCount = 4;
      break;
    case ColourJobKind::WhiteOnly:
      setPath(job.output.lutPath, "QVR7mN_HR_WCMY_OFF.zel");
      setPath(job.output.calibrationPath, "QVR7mN_HR_WCMY_OFF.zec");
      job.colourCount = 4;
      // The band stage's working copy: layering 1 with grey rows.
      job.output.white.whiteIn = WHITE_IN_MATERIAL_BLACK;
      job.grey = 1;
      break;
    case ColourJobKind::Special:
      job.print.subMode = PRINT_SUBMODE_SPECIAL;
      setPath(job.output.lutPath, "QVR7mN_HR_WSPCMYK.zel");
      setPath(job.output.calibrationPath, "QVR7mN_HR_WSPCMYK.zec");
      job.colourCount = 6;
      break;
  }
  // The white ink counts once more when the conversion marked it used: four colours with white
  // give five inks.
  job.inkCount = job.colourCount + (job.output.white.whiteUsed ? 1 : 0);
  return job;
}

ColourStages::ColourStages(const ColourJob& job, int32_t width, int32_t x0) {
  match = OpenZEColorMatchParam(job.output, job.colourCount, width, job.grey, &matchErr, x0);
  toInk = OpenZE_RGB8toCMYK16Param(job.output, job.print, job.inkCount, &toInkErr);
}

ColourStages::~ColourStages() {
  if (liveHandle(match)) CloseZEColorMatchParam(match);
  if (liveHandle(toInk)) CloseZE_RGB8toCMYK16Param(toInk);
}

// The deleter keeps count so the free receives the same line count as the allocation.
Lines makeLines(int count, int size, int inkCount, int colourCount) {
  return Lines(ZEAlloc_N_LineOrderingData(count, size, inkCount, colourCount, 1), LineDeleter{count});
}

std::vector<uint8_t> rgbRow(const std::vector<std::array<uint8_t, 3>>& colours) {
  std::vector<uint8_t> row;
  for (const auto& c : colours) row.insert(row.end(), c.begin(), c.end());
  return row;
}

}  // namespace qvr::test
