/*
 * Turns a job, a file name or a window's geometry into plain values: button title keys, the layer
 * pop-up and its control flags, one layer's check boxes, a send mask, a save extension and the
 * coordinate-label layout after a zoom or scroll. No function keeps state or calls Qt, so each can
 * be used alone; the caller reads the window, passes the values in and applies the result.
 */
#include "viewer/document_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "viewer/job_file_names.h"

namespace qvr::viewer {

// Both kinds use the print-file key; only titled documents show send, and they get the load-file
// key where cache jobs get the save key.
WindowButtons windowButtons(bool titled) {
  if (titled) return {true, "IDS_BUTTON_PRINTFILE", "IDS_BUTTON_LOADFILE"};
  return {false, "IDS_BUTTON_PRINTFILE", "IDS_BUTTON_SAVE"};
}

LayerSetup layerSetup(const ZepString& job) {
  LayerSetup s;
  // The loop titles only the first n-1 entries, so the last entry never gets its own item. With n
  // = 3 the items are two titles and the total, and selected is 2. With n = 0 or 1 the list is
  // empty and selected becomes -1.
  const std::vector<int> layers = job.getLayer();
  const std::size_t n = layers.size();
  s.layerHidden = n <= 2 && !job.useWhiteInk();
  s.backgroundHidden = !job.useWhiteInk();
  // Each title is the 1-based index and a space, then text for the low nibble (ink kind) and then
  // for the high nibble; unknown nibbles add nothing. For example, info 0x23 in slot 1 gives "1
  // W+CMYKOG".
  for (std::size_t i = 1; i < n; ++i) {
    const int info = layers[i - 1];
    std::string title = std::to_string(i) + " ";
    switch (info & 0x0F) {
      case 1:
        title += "CMYK";
        break;
      case 2:
        title += "W";
        break;
      case 3:
        title += "W+CMYK";
        break;
      default:
        break;
    }
    switch (info & 0xF0) {
      case 0x10:
        title += "FF";
        break;
      case 0x20:
        title += "OG";
        break;
      case 0x30:
        title += "PY";
        break;
      default:
        break;
    }
    s.items.push_back(title);
  }
  if (n >= 3) s.items.push_back("IDS_EDIT_TOTAL");  // localised by the window
  s.selected = static_cast<int>(s.items.size()) - 1;
  s.whiteOn = !job.useColorInk();
  s.whiteEnabled = job.useColorInk();
  s.sendEnabled = job.inkCount() > 0;
  return s;
}

// Example: for info 0x32, kind is 2, so white is on but not enabled, and special is both on and
// enabled. For any info with kind 0, all four are false.
LayerChecks layerChecks(int info) {
  const int kind = info & 0x0F;
  LayerChecks c;
  c.whiteOn = kind == 2;
  c.whiteEnabled = kind == 3;
  c.specialOn = (info & 0x20) != 0 && kind != 0;
  c.specialEnabled = (info & 0xF0) != 0 && kind != 0;
  return c;
}

// The extension is matched in lower case; zeq7f, an unknown extension or none get the last mask.
uint32_t sendMask(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == "zeq7") return 0x60000108;
  if (ext == "zeqm" || ext == "zeqmr") return 0x6000010C;
  if (ext == "zeq2") return 0x6000010E;
  return 0x60000100;
}

std::string saveExtension(const ZepString& job) {
  return job.useFinishing() ? "zeq7f" : "zeq7";
}

ScaleResult scaleLabels(const ScaleInput& in) {
  const RectUp& s = in.scroll;
  const RectUp& c = in.content;
  const RectUp& v = in.visible;
  const RectUp& i = in.image;
  ScaleResult r;
  // The centre is the picture's midpoint in the scroll view's frame: the visible origin is taken
  // away to undo the scroll.
  r.centre = {s.x + c.x - v.x + i.width / 2, s.y + c.y - v.y + i.height / 2};
  // A platen of height 0 has no scale: the labels say "-" (no "nan").
  r.rate = in.platenY > 0 ? i.height / in.platenY : 0;
  // Example: image height 600 over platenY 300 gives rate 2, so an edge 100 points from the
  // picture centre is labelled as 50 units.
  auto units = [&r](double points) { return r.rate > 0 ? coordinateLabel(points / r.rate) : coordinateLabel(NAN); };
  r.minX = units(v.x + c.x - i.width / 2);
  r.maxX = units(v.x + v.width + c.x - i.width / 2);
  r.maxY = units(-(v.y + c.y - i.height / 2));
  r.minY = units(-(v.y + v.height + c.y - i.height / 2));
  const double cx = r.centre.x;
  const double cy = r.centre.y;
  r.zeroXOrigin = {cx - in.zeroX.width / 2, s.y + s.height + 10};
  // Zero labels hide when the centre leaves the frame; min and max labels hide when the centre is
  // inside the frame within half their size of that edge.
  r.zeroXHidden = cx < s.x || cx > s.x + s.width;
  r.minXHidden = s.x <= cx && cx < s.x + in.minX.width / 2;
  r.maxXHidden = cx <= s.x + s.width && s.x + s.width - in.maxX.width / 2 < cx;
  r.zeroYOrigin = {s.x - in.zeroY.width - 10, cy - in.zeroY.height / 2};
  r.zeroYHidden = cy < s.y || cy > s.y + s.height;
  r.maxYHidden = s.y <= cy && cy < s.y + in.maxY.height / 2;
  r.minYHidden = cy <= s.y + s.height && s.y + s.height - in.minY.height / 2 < cy;
  // The strips are 10-point bands above and left of the frame, 2 points wider on each side.
  r.topStrip = {s.x - 2, s.y + s.height, s.width + 4, 10};
  r.leftStrip = {s.x - 10, s.y - 2, 10, s.height + 4};
  return r;
}

}  // namespace qvr::viewer
