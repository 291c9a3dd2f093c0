// The rules of a document window, as plain data: which controls show, the
// layer pop-up, the check boxes of a layer, the send mask and save type, and
// the zoom-and-scroll geometry of the coordinate labels (y upwards).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/view_geometry.h"
#include "viewer/zep_string.h"

namespace qvr::viewer {

// Buttons of a titled document (a file the user opened) and of a cache job.
struct WindowButtons {
  bool sendVisible = false;
  std::string sendTitleKey;
  std::string fileTitleKey;
};
WindowButtons windowButtons(bool titled);

// The layer pop-up and the controls that depend on the job's inks.
struct LayerSetup {
  std::vector<std::string> items;  // pop-up titles; the index is the layer entry
  int selected = 0;
  bool layerHidden = false;       // labelLayer, buttonLayer
  bool backgroundHidden = false;  // labelBackground, colorBackground, checkWhite
  bool whiteOn = false;
  bool whiteEnabled = true;
  bool sendEnabled = false;
};
LayerSetup layerSetup(const ZepString& job);

// The check boxes for a layer's info word.
struct LayerChecks {
  bool whiteOn = false;
  bool whiteEnabled = false;
  bool specialOn = false;
  bool specialEnabled = false;
  bool operator==(const LayerChecks&) const = default;
};
LayerChecks layerChecks(int info);

// Returns the printer-type mask of the models that print a job file, by its
// extension (any case): USB and network queues, never file output.
uint32_t sendMask(const std::string& path);

// Returns the file type a cache job is saved as.
std::string saveExtension(const ZepString& job);

// The coordinate labels and the platen centre after a zoom, scroll or
// resize. S the scroll view's frame, C its content view's frame, V the
// visible rectangle, I the picture's frame, label sizes as laid out.
struct ScaleInput {
  RectUp scroll;
  RectUp content;
  RectUp visible;
  RectUp image;
  int platenY = 0;
  SizeUp zeroX, minX, maxX, zeroY, minY, maxY;
};
struct ScaleResult {
  PointUp centre;
  double rate = 0;
  std::string minX, maxX, minY, maxY;  // texts
  PointUp zeroXOrigin, zeroYOrigin;
  bool zeroXHidden = false, minXHidden = false, maxXHidden = false;
  bool zeroYHidden = false, minYHidden = false, maxYHidden = false;
  RectUp topStrip, leftStrip;  // ruler strips to redraw
};
ScaleResult scaleLabels(const ScaleInput& in);

}  // namespace qvr::viewer
