// The one-input rewrites: divide pass steps, polyester preparation,
// reversal, and colour planes turned into finishing-fluid or special-colour
// planes.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "library/jobfile/job_transform_frame.h"
#include "pipeline/jobdata/job_format.h"
#include "platform/byte_order.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_job_transforms.h"

namespace jf = qvr::jobformat;
namespace tf = qvr::transform;

namespace {

// Commands of this code have their first two payload bytes moved in the header, layers and trailer
// of the special-colour conversion.
constexpr uint16_t kCommand73 = 0x0073;
constexpr int kRecord = 32;
// Returned by the polyester and reversal Process methods for a level outside their tables.
constexpr int kLevelRefused = -409;
constexpr int kTooFewLayers = -410;         // divide: fewer than two layers
constexpr int kLayersDiffer = -411;         // finishing fluid: print layers other than the ink flags say
constexpr int kWhiteAndColourLayer = -412;  // reversal: a layer of both white and colour

// Checks a start block as the rewrites require it.
int checkStart(const CZepCmd& cmd) {
  // Unlike the merge, the rewrites accept only a length byte of exactly 12.
  if (tf::blockByte(cmd, 5) != 12) return tf::kStartBlock;
  if (tf::blockByte(cmd, 6) != 0x50) return tf::kStartMarker;
  return 0;
}

// The layout records a layout command holds (within its length).
int layoutRecords(const CZepCmd& cmd) {
  // Partial records are not counted: a 100-byte layout gives three records.
  return static_cast<int>(std::min<std::size_t>(cmd.mPayload.GetSize(), cmd.mHeader.GetDWord(4)) / kRecord);
}

// Sets a byte of layout record r.
void setRecordByte(CZepCmd& cmd, int r, int i, uint32_t v) {
  // Record 1, byte 14 is payload byte 46.
  cmd.mPayload.SetByte(static_cast<long>(r) * kRecord + i, v);
}

// 0x0073 keeps its first two payload bytes at 4 and 5.
void moveCommand73(CZepCmd& cmd) {
  // Only commands of code 0x0073 change; any other passes through.
  if (tf::sharpCode(cmd) != kCommand73) return;
  cmd.mPayload.SetByte(4, cmd.mPayload.GetByte(0));
  cmd.mPayload.SetByte(5, cmd.mPayload.GetByte(1));
  cmd.mPayload.SetByte(0, 0);
  cmd.mPayload.SetByte(1, 0);
}

}  // namespace

CJobRewrite::CJobRewrite() = default;
// Closing here releases both files when a caller drops the object without calling Close.
CJobRewrite::~CJobRewrite() {
  Close();
}

int CJobRewrite::Open(const char* input, const char* output) {
  return tf::openFiles({{&mIn, input, false}, {&mOut, output, true}});
}

int CJobRewrite::Close() {
  // An output whose last bytes could not be written is a failed transform.
  int result = 0;
  mIn.Close();
  // Only a failed close of the output counts.
  if (mOut.Close() < 0) result = -1;
  return result;
}

// --- CModifyDivide2 ----------------------------------------------------------

CModifyDivide2::CModifyDivide2() = default;
CModifyDivide2::~CModifyDivide2() = default;

int CModifyDivide2::Process(uint8_t first, uint8_t second) {
  return tf::guarded([&]() -> int {
    // A preview right after the header (preview mode 1) is copied with it.
    bool pending = false;
    int r = tf::copyHeader(
        mIn, mOut,
        [&](CZepCmd& cmd) {
          // Layer count from byte 13 of the start block; fewer than two is refused after the
          // header.
          if (tf::isStartBlock(cmd)) mLayers = static_cast<uint8_t>(tf::blockByte(cmd, 13));
          return tf::kWrite;
        },
        true, &pending);
    // Every layer block is copied (a divided job with a pause has three);
    // the first two get the pass steps.
    if (r >= 0 && mLayers < 2) return kTooFewLayers;
    for (int layer = 0; layer < mLayers && r >= 0; ++layer) {
      r = tf::copyLayer(
          mIn, mOut,
          [&](CZepCmd& cmd) {
            // Only layers 0 and 1 get the steps; byte 2 is cleared in both.
            if (layer < 2 && tf::sharpCode(cmd) == jf::kCmdGraphicsStart) {
              cmd.mPayload.SetByte(2, 0);
              cmd.mPayload.SetByte(14, layer == 0 ? first : second);
            }
            return tf::kWrite;
          },
          layer == 0 && pending);
    }
    if (r < 0) return r;
    return tf::copyTrailer(mIn, mOut, [&](CZepCmd& cmd) {
      if (tf::sharpCode(cmd) == jf::kCmdLayout) {
        // The layout gets the same two values, for at most two records and only those the payload
        // holds.
        for (int rec = 0; rec < 2 && rec < layoutRecords(cmd); ++rec) {
          setRecordByte(cmd, rec, 2, 0);
          setRecordByte(cmd, rec, 14, rec == 0 ? first : second);
        }
      }
      return tf::kWrite;
    });
  });
}

// --- CPolyEZep -----------------------------------------------------------------

namespace {

struct PolyesterLevel {
  uint8_t passAdd, highlight;
  uint16_t whiteness;
  uint8_t passStep, factor;
};
// Indexed by level: level 2 adds 2 to the pass byte, sets highlight 9, whiteness 600, first-layer
// pass step 14 and dot-count factor 6.
constexpr PolyesterLevel kPolyester[] = {
    {0, 5, 400, 12, 4}, {1, 7, 500, 24, 5}, {2, 9, 600, 14, 6}, {3, 11, 700, 26, 7}, {4, 13, 800, 16, 8}};

}  // namespace

CPolyEZep::CPolyEZep() = default;
CPolyEZep::~CPolyEZep() = default;

int CPolyEZep::Process(int level) {
  return tf::guarded([&]() -> int {
    if (level < 0 || level > 4) return kLevelRefused;
    const PolyesterLevel& v = kPolyester[level];
    bool pending = false;
    int r = tf::copyHeader(
        mIn, mOut,
        [&](CZepCmd& cmd) {
          if (tf::isStartBlock(cmd)) {
            if (const int s = checkStart(cmd); s < 0) return s;
            const uint32_t flags = tf::blockByte(cmd, 12);
            // Flags with none of the low four bits set are refused; flags from 0x10 up mean two
            // layers, and byte 13 must agree.
            if ((flags & 0x0F) == 0) return -401;
            mLayers = flags < 0x10 ? 1 : 2;
            if (tf::blockByte(cmd, 13) != mLayers) return -402;
            return tf::kWrite;
          }
          switch (tf::sharpCode(cmd)) {
            case jf::kCmdFastMode:
              // The fast mode command is left out of the output.
              return tf::kDrop;
            case jf::kCmdDriverSettings: {
              TByteArray& p = cmd.mPayload;
              // Settings are accepted only with byte 10 at 0 and byte 15 at 5; byte 14 wraps at
              // 256, so 254 plus 3 gives 1.
              if (p.GetByte(10) != 0) return -403;
              if (p.GetByte(15) != 5) return -404;
              p.SetByte(9, 3);
              p.SetByte(14, (p.GetByte(14) + v.passAdd) & 0xFF);
              p.SetByte(15, v.highlight);
              p.SetWord(23, v.whiteness);
              return tf::kWrite;
            }
            default:
              return tf::kWrite;
          }
        },
        true, &pending);
    for (int layer = 0; layer < mLayers && r >= 0; ++layer) {
      r = tf::copyLayer(
          mIn, mOut,
          [&](CZepCmd& cmd) {
            if (tf::sharpCode(cmd) != jf::kCmdGraphicsStart) return tf::kWrite;
            TByteArray& p = cmd.mPayload;
            if (layer == 0) {
              // Layer 0 must have byte 1 set and byte 0 clear, layer 1 the reverse, and both need
              // byte 10 at 0.
              if (p.GetByte(1) == 0 || p.GetByte(0) != 0) return -405;
              if (p.GetByte(10) != 0) return -406;
              p.SetByte(14, v.passStep);
            } else {
              if (p.GetByte(1) != 0 || p.GetByte(0) == 0) return -407;
              if (p.GetByte(10) != 0) return -408;
              p.SetByte(14, 1);
            }
            return tf::kWrite;
          },
          layer == 0 && pending);
    }
    if (r < 0) return r;
    return tf::copyTrailer(mIn, mOut, [&](CZepCmd& cmd) {
      if (tf::sharpCode(cmd) == jf::kCmdLayout) {
        // Layout records carry the same pass steps as the graphics starts.
        if (layoutRecords(cmd) > 0) setRecordByte(cmd, 0, 14, v.passStep);
        if (mLayers == 2 && layoutRecords(cmd) > 1) setRecordByte(cmd, 1, 14, 1);
      } else if (tf::sharpCode(cmd) == jf::kCmdDotCounts && cmd.mHeader.GetDWord(4) >= 132) {
        // In signed 64 bits: an amount below 20 must not wrap.
        const int64_t w = cmd.mPayload.GetDWord(128);
        if (w != 0) {
          // w 100 at factor 6 gives 80 * 6 / 4 + 20 = 140; w 5 at factor 6 gives -22 + 20 = -2,
          // clamped to 0.
          const int64_t scaled = (w - 20) * v.factor / 4 + 20;
          cmd.mPayload.SetDWord(128, static_cast<uint32_t>(std::clamp<int64_t>(scaled, 0, 0xFFFFFFFF)));
        }
      }
      return tf::kWrite;
    });
  });
}

// --- CReversalZep --------------------------------------------------------------

CReversalZep::CReversalZep() = default;
CReversalZep::~CReversalZep() = default;

int CReversalZep::Process(uint8_t level) {
  return tf::guarded([&]() -> int {
    static constexpr uint8_t kBlackEnhance[] = {0, 25, 45, 70};
    if (level > 3) return kLevelRefused;
    // Level 2 gives black enhance 45; level 0 gives 0, which clears the flags set below.
    const uint8_t e = kBlackEnhance[level];
    bool pending = false;
    int r = tf::copyHeader(
        mIn, mOut,
        [&](CZepCmd& cmd) {
          if (tf::isStartBlock(cmd)) {
            if (const int s = checkStart(cmd); s < 0) return s;
            mLayers = static_cast<uint8_t>(tf::blockByte(cmd, 13));
          } else if (tf::sharpCode(cmd) == jf::kCmdDriverSettings2) {
            cmd.mPayload.SetByte(14, 1);
          }
          return tf::kWrite;
        },
        true, &pending);
    if (r < 0) return r;
    // The layer blocks are read twice: colour first, then white.
    const long held = pending ? static_cast<long>(mIn.mHeader.GetSize() + mIn.mPayload.GetSize()) : 0;
    const long layersAt = mIn.mFile.GetPosition() - held;
    uint8_t s = 0;
    // Pass 0 writes the layers with byte 0 set, pass 1 those with byte 1 set; other layers are
    // dropped in both.
    for (int pass = 0; pass < 2 && r >= 0; ++pass) {
      if (pass == 1 && mIn.mFile.Seek(layersAt, SEEK_SET) < 0) return -1;
      bool firstWhite = true;
      for (int layer = 0; layer < mLayers && r >= 0; ++layer) {
        // The graphics start decides writing for the commands of its layer that follow it.
        bool writing = false;
        r = tf::copyLayer(
            mIn, mOut,
            [&](CZepCmd& cmd) {
              if (tf::sharpCode(cmd) == jf::kCmdGraphicsStart) {
                TByteArray& p = cmd.mPayload;
                // A layer of white and colour has no place in the new order:
                // it would be copied in both passes.
                if (p.GetByte(0) != 0 && p.GetByte(1) != 0) return kWhiteAndColourLayer;
                if (pass == 0) {
                  writing = p.GetByte(0) != 0;
                  if (writing) {
                    // Each colour layer overwrites s, so the last colour layer's value is kept.
                    s = static_cast<uint8_t>(p.GetByte(12));  // as read: the pause moves to the white layer
                    p.SetByte(14, e != 0 ? 1 : 0);
                    // With level 2: bytes 14 and 11 become 1 and byte 12 becomes 45.
                    p.SetByte(11, e != 0 ? 1 : 0);
                    p.SetByte(12, e);
                  }
                } else {
                  writing = p.GetByte(1) != 0;
                  // Only the first white layer receives the saved value.
                  if (writing && firstWhite) {
                    p.SetByte(11, s != 0 ? 1 : 0);
                    p.SetByte(12, s);
                    firstWhite = false;
                  }
                }
              }
              return writing ? tf::kWrite : tf::kDrop;
            },
            pass == 0 && layer == 0 && pending);
      }
    }
    if (r < 0) return r;
    return tf::copyTrailer(mIn, mOut, [&](CZepCmd& cmd) {
      if (tf::sharpCode(cmd) != jf::kCmdLayout) return tf::kWrite;
      const int n = layoutRecords(cmd);
      std::vector<uint8_t> records;
      const uint8_t* p = cmd.mPayload.GetData();
      for (int i = 0; i < n; ++i)
        if (p[i * kRecord] != 0 && p[i * kRecord + 1] != 0) return kWhiteAndColourLayer;
      // The layout is rebuilt in the layer order of the two passes: records W, C, C become C, C,
      // W, and records with neither byte set are dropped.
      for (int i = 0; i < n; ++i) {
        if (p[i * kRecord] == 0) continue;
        records.insert(records.end(), p + i * kRecord, p + (i + 1) * kRecord);
        uint8_t* rec = &records[records.size() - kRecord];
        rec[14] = rec[11] = e != 0 ? 1 : 0;
        rec[12] = e;
      }
      bool firstWhite = true;
      for (int i = 0; i < n; ++i) {
        if (p[i * kRecord + 1] == 0) continue;
        records.insert(records.end(), p + i * kRecord, p + (i + 1) * kRecord);
        if (firstWhite) {
          uint8_t* rec = &records[records.size() - kRecord];
          rec[11] = s != 0 ? 1 : 0;
          rec[12] = s;
          firstWhite = false;
        }
      }
      // The declared length follows the rebuilt record count, three records giving 96.
      cmd.mHeader.SetDWord(4, static_cast<uint32_t>(records.size()));
      // The payload must hold the new records before they are copied in.
      if (!cmd.mPayload.Reserve(records.size())) return -1;
      cmd.mPayload.SetSize(records.size());
      std::copy(records.begin(), records.end(), cmd.mPayload.GetData());
      return tf::kWrite;
    });
  });
}

// --- CConvOCUA -------------------------------------------------------------------

CConvOCUA::CConvOCUA() = default;
CConvOCUA::~CConvOCUA() = default;

int CConvOCUA::Process() {
  return tf::guarded([&]() -> int {
    bool pending = false;
    int r = tf::copyHeader(
        mIn, mOut,
        [&](CZepCmd& cmd) {
          if (tf::isStartBlock(cmd)) {
            // Flags below 17 mean one layer, otherwise two.
            mLayers = tf::blockByte(cmd, 12) < 17 ? 1 : 2;
            // Layers past n would be copied as the trailer.
            if (tf::blockByte(cmd, 13) != mLayers) return kLayersDiffer;
          }
          return tf::kWrite;
        },
        true, &pending);
    for (int layer = 0; layer < mLayers && r >= 0; ++layer) {
      r = tf::copyLayer(
          mIn, mOut,
          [&](CZepCmd& cmd) {
            const int code = tf::sharpCode(cmd);
            if (code == jf::kCmdGraphicsStart) {
              cmd.mPayload.SetByte(0, 0);
              cmd.mPayload.SetByte(15, 1);
            } else if (code >= 0x0057 && code <= 0x005A) {
              // Raster codes 0x0057..0x005A are renumbered in order to 0x0093..0x0096: 0x0059
              // becomes 0x0095.
              cmd.mHeader.SetWord(2, static_cast<uint32_t>(code - 0x0057 + 0x0093));
            }
            return tf::kWrite;
          },
          layer == 0 && pending);
    }
    if (r < 0) return r;
    return tf::copyTrailer(mIn, mOut, [&](CZepCmd& cmd) {
      if (tf::sharpCode(cmd) == jf::kCmdLayout) {
        // Layout records of the copied layers get the same two bytes as their graphics starts.
        for (int rec = 0; rec < mLayers && rec < layoutRecords(cmd); ++rec) {
          setRecordByte(cmd, rec, 0, 0);
          setRecordByte(cmd, rec, 15, 1);
        }
      }
      return tf::kWrite;
    });
  });
}

// --- CConvSpecial ----------------------------------------------------------------

CConvSpecial::CConvSpecial() = default;
CConvSpecial::~CConvSpecial() = default;

int CConvSpecial::Process(int mode) {
  return tf::guarded([&]() -> int {
    bool pending = false;
    int r = tf::copyHeader(
        mIn, mOut,
        [&](CZepCmd& cmd) {
          if (tf::isStartBlock(cmd)) {
            // Extra ink: special colours; the white and colour bits stay.
            tf::setBlockByte(cmd, 12, (tf::blockByte(cmd, 12) & 0x1F) | 0x40);
            mLayers = static_cast<uint8_t>(tf::blockByte(cmd, 13));
          }
          moveCommand73(cmd);
          return tf::kWrite;
        },
        true, &pending);
    // Sized after the header, when mLayers is known; copyLayer stores each layer's output size in
    // it.
    std::vector<uint32_t> layerBytes(mLayers, 0);
    for (int layer = 0; layer < mLayers && r >= 0; ++layer) {
      r = tf::copyLayer(
          mIn, mOut,
          [&](CZepCmd& cmd) {
            const int code = tf::sharpCode(cmd);
            moveCommand73(cmd);
            if (code == jf::kCmdGraphicsStart) {
              cmd.mPayload.SetByte(0, 0);
              cmd.mPayload.SetByte(15, 2);
            } else if (mode == 1 && (code == 0x0057 || code == 0x0059)) {
              // Mode 1 renumbers 0x0057 to 0x00AB and 0x0059 to 0x00AC, leaving 0x0058 and 0x005A
              // as they are.
              cmd.mHeader.SetWord(2, code == 0x0057 ? 0x00AB : 0x00AC);
            } else if (mode == 0 && (code == 0x0057 || code == 0x0058)) {
              cmd.mHeader.SetWord(2, code == 0x0057 ? 0x00AB : 0x00AC);
            } else if (mode == 0 && (code == 0x0059 || code == 0x005A)) {
              return tf::kDrop;
            }
            return tf::kWrite;
          },
          layer == 0 && pending, &layerBytes[static_cast<std::size_t>(layer)]);
    }
    if (r < 0) return r;
    // Counts are rebuilt from the dot-count command alone, so the old special counts are dropped.
    CCmdInk ink;
    return tf::copyTrailer(mIn, mOut, [&](CZepCmd& cmd) {
      moveCommand73(cmd);
      switch (tf::sharpCode(cmd)) {
        case jf::kCmdLayout:
          for (int rec = 0; rec < mLayers && rec < layoutRecords(cmd); ++rec) {
            setRecordByte(cmd, rec, 0, 0);
            setRecordByte(cmd, rec, 15, 2);
            // Dropped raster commands shorten the block.
            cmd.mPayload.SetDWord(static_cast<long>(rec) * kRecord + 16, layerBytes[static_cast<std::size_t>(rec)]);
          }
          return tf::kWrite;
        case jf::kCmdDotCountsSpecial:
          return tf::kDrop;
        case jf::kCmdDotCounts:
          ink.GetParam(&cmd);
          // ConvCo2Sp converts the colour counts for the chosen mode before SetParam writes them
          // back.
          ink.ConvCo2Sp(mode);
          ink.SetParam(&cmd);
          if (mOut.Write(&cmd) < 0) return -1;
          // The special counts follow as their own command; the original is dropped since it was
          // already written.
          ink.SetParamSp(&mOut);
          return mOut.Write() < 0 ? -1 : tf::kDrop;
        default:
          return tf::kWrite;
      }
    });
  });
}

// --- Flat functions --------------------------------------------------------------

namespace {

// Every code translate hands the callback becomes the base, with none kept apart as in the merge.
int runRewrite(const std::function<int()>& open, const std::function<int()>& process, const std::function<int()>& close,
               const char* output, bool keep, int base) {
  const int r = tf::runTransform(open, process, close, {output}, keep, base);
  return tf::translate(r, base, false, [base](int) { return base; });
}

}  // namespace

// Only the low byte of each step is used: a second of 0x105 becomes 5.
extern "C" int QVModifyDivide2(const char* input, const char* output, int first, uint32_t second) {
  try {
    CModifyDivide2 t;
    return runRewrite([&] { return t.Open(input, output); },
                      [&] { return t.Process(static_cast<uint8_t>(first), static_cast<uint8_t>(second)); },
                      [&] { return t.Close(); }, output, true, -3000);
  } catch (...) {
    return -3000;
  }
}

extern "C" int QVPolyEData(const char* input, const char* output, uint32_t level) {
  try {
    CPolyEZep t;
    // A level outside the table is refused before anything is created.
    if (level > 4) return -3100;
    return runRewrite([&] { return t.Open(input, output); }, [&] { return t.Process(static_cast<int>(level)); },
                      [&] { return t.Close(); }, output, false, -3100);
  } catch (...) {
    return -3100;
  }
}

extern "C" int QVReversalData(const char* input, const char* output, int level) {
  try {
    CReversalZep t;
    // Only the low byte is checked: a level of 258 passes as level 2.
    const uint8_t low = static_cast<uint8_t>(level);
    if (low > 3) return -3400;
    return runRewrite([&] { return t.Open(input, output); }, [&] { return t.Process(low); }, [&] { return t.Close(); },
                      output, false, -3400);
  } catch (...) {
    // Any exception becomes the base code.
    return -3400;
  }
}
