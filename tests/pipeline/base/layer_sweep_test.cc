// Every option record the checks accept finds its layer plan.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "pipeline/base/layer_plan.h"
#include "pipeline/base/layer_table.h"
#include "qvr7m_option.h"

namespace qvr {
namespace {

// Keeps the model's property list out of reach, so the checks see SetupMode 0
// whatever is installed on the machine.
class EmptyDriverFolder {
 public:
  // Creates an empty temporary folder, remembers any previous value of QVR7M_DRIVER_DIR and points
  // the variable at the folder with a trailing slash. If mkdtemp fails, folder_ stays empty and
  // the destructor skips rmdir.
  EmptyDriverFolder() {
    std::string pattern = testing::TempDir() + "/qvr_sweep_XXXXXX";
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
    const char* old = getenv("QVR7M_DRIVER_DIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("QVR7M_DRIVER_DIR", (folder_ + "/").c_str(), 1);
  }
  // Puts back the previous value, or unsets the variable if there was none. rmdir succeeds only
  // while the folder is still empty.
  ~EmptyDriverFolder() {
    if (had_) {
      setenv("QVR7M_DRIVER_DIR", old_.c_str(), 1);
    } else {
      unsetenv("QVR7M_DRIVER_DIR");
    }
    if (!folder_.empty()) rmdir(folder_.c_str());
  }

 private:
  std::string folder_, old_;
  bool had_ = false;
};

// checked counts every combination tried, valid those the checker accepts, and distinct those left
// after normalising. records collects the table records the plans used.
struct SweepResult {
  long checked = 0;
  long valid = 0;
  long distinct = 0;
  int mostLayers = 0;
  std::set<int> records;
};

// Checks one normalised record's plan against what its options ask for.
void checkPlan(const _QVR7M_OPTION& o, SweepResult& result) {
  // Whiteness is read before selectLayerPlan runs, because that call writes into output.white.
  const PRINT_INFO print = QVR7m_OptionToPrintInfo(o);
  OUTPUT_INFO output = QVR7m_OptionToOutputInfo(1, o);
  const uint32_t whiteness = output.white.whiteness;
  LayerPlan plan;
  const int rc = selectLayerPlan(print, output, plan);
  // On failure the message names every swept option and the derived whiteness, pass mode and
  // vertical, so the failing combination can be rebuilt.
  ASSERT_EQ(rc, 0) << "method " << int(o.printMethod) << " ink " << int(o.inkMode) << " res " << int(o.resolution)
                   << " highlight " << int(o.highlight) << " enhance " << int(o.whiteEnhance) << " divide "
                   << int(o.divide) << " pause " << int(o.pause) << " multi " << int(o.multiplePass) << " finishing "
                   << int(o.finishing) << " reserved1 " << o.reserved1 << ": whiteness " << whiteness << ", pass mode "
                   << output.white.passMode << ", vertical " << output.resolution.vertical;
  result.records.insert(plan.record);
  result.mostLayers = std::max(result.mostLayers, plan.layerCount);

  // Ink modes 0, 2 and 3 print colour and need exactly one colour layer; mode 1 needs none.
  const bool colour = o.inkMode == 0 || o.inkMode == 2 || o.inkMode == 3;
  const bool finishing = o.finishing != 0;
  ASSERT_GE(plan.layerCount, 1);
  ASSERT_LE(plan.layerCount, kMaxLayers);
  int colourLayers = 0, total = 0;
  for (int i = 0; i < plan.layerCount; ++i) {
    colourLayers += plan.layers[i].colorFlag;
    total += plan.layers[i].repeatCount;
    EXPECT_GE(plan.layers[i].whiteStep, 0);
    EXPECT_LE(plan.layers[i].whiteStep, 4);
  }
  EXPECT_EQ(colourLayers, colour ? 1 : 0);
  EXPECT_EQ(plan.printedLayers, total);
  if (finishing) {
    const LAYER_INFO& last = plan.layers[plan.layerCount - 1];
    EXPECT_EQ(last.colorFlag, 0);
    EXPECT_EQ(last.whiteChannel1, -1);
  }
  // whiteMax must cover the job's whiteness. Both limits stay within 0..65280, with the minimum
  // not above the maximum.
  EXPECT_GE(output.white.whiteMax, whiteness);
  EXPECT_LE(output.white.maxWhite, 65280u);
  EXPECT_LE(output.white.minWhite, output.white.maxWhite);
}

TEST(LayerSweep, EveryValidOptionRecordFindsItsPlan) {
  EmptyDriverFolder hermetic;
  SweepResult result;
  std::set<std::string> seen;

  _QVR7M_OPTION o;
  // Zeroing the whole struct also zeroes its padding, which the byte-string dedup key below relies
  // on.
  std::memset(&o, 0, sizeof o);
  o.copies = 1;
  o.pageSize = 1;  // "16x18"
  o.inkVolume = 10;
  o.mask = 3;
  o.minWhite = 1;
  o.tolerance = 10;
  o.reserved2 = 0xFFFFFFFFu;
  std::strcpy(o.jobName, "sweep");

  for (uint8_t method : {0, 2}) {
    o.printMethod = method;
    for (uint32_t reserved1 : {0u, QVR7M_RESERVED1_RELAXED}) {
      o.reserved1 = reserved1;
      for (uint8_t ink = 0; ink <= 3; ++ink) {
        o.inkMode = ink;
        for (uint8_t finishing = 0; finishing <= 3; ++finishing) {
          o.finishing = finishing;
          for (uint8_t resolution = 0; resolution <= 4; ++resolution) {
            o.resolution = resolution;
            for (uint8_t highlight = 0; highlight <= 13; ++highlight) {
              o.highlight = highlight;
              for (uint8_t enhance = 0; enhance <= 24; ++enhance) {
                o.whiteEnhance = enhance;
                // The three low bits select divide, pause and multiplePass, so the 8 values cover
                // every combination.
                for (int bits = 0; bits < 8; ++bits) {
                  o.divide = bits & 1;
                  o.pause = (bits >> 1) & 1;
                  o.multiplePass = (bits >> 2) & 1;
                  ++result.checked;
                  // relax 1: the lowest resolution and minimum white 0 count as valid too.
                  if (QVR7m_CheckOption(1, o) != 0) continue;
                  ++result.valid;
                  _QVR7M_OPTION n = o;
                  QVR7m_ModifyOption(&n);
                  // The normalised struct's raw bytes are the dedup key, so options that normalise
                  // alike are planned once.
                  if (!seen.insert(std::string(reinterpret_cast<const char*>(&n), sizeof n)).second) continue;
                  ++result.distinct;
                  checkPlan(n, result);
                  // An ASSERT inside checkPlan returns only from checkPlan, so this check is what
                  // stops the sweep at the first fatal failure.
                  if (testing::Test::HasFatalFailure()) return;
                }
              }
            }
          }
        }
      }
    }
  }
  // 2 methods x 2 reserved1 values x 4 inks x 4 finishings x 5 resolutions x 14 highlights x 25
  // enhances x 8 flag sets = 896000.
  EXPECT_EQ(result.checked, 2L * 2 * 4 * 4 * 5 * 14 * 25 * 8);
  EXPECT_GT(result.valid, 0);
  // The option rules keep divide and pause to 1200 dpi across, so the divided
  // 900-dpi three-layer plan never meets a pause layer: four layers at most.
  EXPECT_LE(result.mostLayers, 4);
  // These counts are reported as test properties and printed for the log. Only the total, a
  // non-zero valid count and the layer bound are asserted.
  RecordProperty("valid", static_cast<int>(result.valid));
  RecordProperty("distinct", static_cast<int>(result.distinct));
  RecordProperty("plans", static_cast<int>(result.records.size()));
  std::printf("sweep: %ld records, %ld valid, %ld distinct after normalising, %zu plans used, at most %d layers\n",
              result.checked, result.valid, result.distinct, result.records.size(), result.mostLayers);
}

}  // namespace
}  // namespace qvr
