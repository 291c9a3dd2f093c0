// Job-file transforms: finished job files rewritten command by command
// without rendering them again. A C++ header beside qvr7m_job_commands.h,
// not part of the C umbrella QVR7mApi.h; the flat functions that drive the
// classes are in qvr7m_job_tools.h.
//
// Every class: Open (paths; inputs read, outputs created) -> Process ->
// Close, each returning an internal code: >= 0 success; -101, -102, -103 the
// first, second, third file can't be opened (or an output names an input);
// -201 to -250 a damaged command of the first input, -251 to -300 of the
// second; -301 to -350 an unknown element or a malformed start or graphics
// block of the first input, -351 to -400 of the second; -401 and below a
// rule of the transform. Close returns -1 when an output's last bytes could
// not be written (a full disk, a quota, a file-size limit).
#ifndef QVR7M_JOB_TRANSFORMS_H
#define QVR7M_JOB_TRANSFORMS_H

#include <cstdint>
#include <vector>

#include "qvr7m_job_commands.h"

// Appends the layers of a second job (B) after those of a first (A).
class CStackZep {
 public:
  CStackZep();
  virtual ~CStackZep();
  CStackZep(const CStackZep&) = delete;
  CStackZep& operator=(const CStackZep&) = delete;

  int Open(const char* first, const char* second, const char* output);
  // pause: B's first layer waits that many seconds (its low byte); 0xFFFFFFFF
  // leaves B's graphics start as it is.
  int Process(uint32_t pause);
  int ProcessHeader();
  int ProcessGraphic();
  int ProcessFooter();
  int Close();

 protected:
  // Stacking of a one-layer colour job on a base job with white pass steps.
  bool mBaseStack = false;
  uint8_t mMode = 0;
  uint32_t mPause = 0;

  CZepCmd mFirst;
  CZepCmd mSecond;
  CZepCmd mOutput;

 private:
  int readHeaderOfFirst();
  int readHeaderOfSecond();
  int copyLayers(CZepCmd& in, int which, int layers, bool first);
  int readTrailerOfFirst();
  int writeTrailerOfSecond();

  uint8_t mInkFlags = 0;  // A's
  int mLayers = 0;        // A's print layers
  int mEntries = 0;       // A's layer entries
  int mSecondLayers = 0;  // B's print layers
  uint32_t mPlatenWidth = 0;
  uint32_t mPlatenHeight = 0;
  uint8_t mPassCount = 0;
  uint16_t mWhiteness = 0;
  std::vector<uint8_t> mLayout;  // A's layout records
  CCmdInk mInk;
};

// QVStackData_MMB's transform: B must be one colour layer over white.
class CStackZep_MMB : public CStackZep {
 public:
  CStackZep_MMB();
  ~CStackZep_MMB() override;
  // mode: the white pass steps (A's layers 18 below 8, else 22; B's 20 below
  // 6, else 0) and the weights of the white dot counts.
  int Process(uint32_t pause, int mode);
};

// Merges a white job (W, first) with a one-layer colour job (C, second):
// W's last layer prints white and colour in the same pass.
class CMergeZep {
 public:
  CMergeZep();
  virtual ~CMergeZep();
  CMergeZep(const CMergeZep&) = delete;
  CMergeZep& operator=(const CMergeZep&) = delete;
  int Open(const char* white, const char* colour, const char* output);
  int Process();
  int ProcessHeader();
  int ProcessHeader_Color();
  int ProcessHeader_White();
  int ProcessGraphic();
  int ProcessGraphic_WOnly();
  int ProcessGraphic_CMYKW();
  int ProcessFooter();
  int Close();

 protected:
  bool mSpecial = false;  // CMergeSpecialZep: W is a one-layer special-colour job
  CZepCmd mWhite;
  CZepCmd mColour;
  CZepCmd mOutput;
  uint8_t mColourFlags = 0;
  uint32_t mPlatenWidth = 0;
  uint32_t mPlatenHeight = 0;
  int mWhiteLayers = 0;
  uint8_t mPassField = 0;  // the merged layer's values
  uint8_t mDepth = 0;
  uint8_t mExtraInk = 0;
  uint32_t mLayerBytes = 0;
  uint32_t mFirstLine = 0;
  uint32_t mLineCommands = 0;
  CCmdInk mInk;
};

// Merges a one-layer special-colour job (first) with a one-layer colour job.
class CMergeSpecialZep : public CMergeZep {
 public:
  CMergeSpecialZep();
  ~CMergeSpecialZep() override;
  int ProcessHeader_Special();
};

// Splits a white-and-colour job into a white job (every layer with white)
// and a colour job (every layer with colour planes); finishing-fluid raster
// and counts are dropped.
class CSplitZep {
 public:
  CSplitZep();
  virtual ~CSplitZep();
  CSplitZep(const CSplitZep&) = delete;
  CSplitZep& operator=(const CSplitZep&) = delete;
  int Open(const char* input, const char* whiteOutput, const char* colourOutput);
  int Process();
  // Gathers the counts of the whole input and goes back to its start.
  int PreProcess();
  int ProcessHeader();
  int ProcessGraphic();
  int ProcessFooter();
  int Close();

 protected:
  CZepCmd mIn;
  CZepCmd mWhite;
  CZepCmd mColour;
  uint32_t mBoth = 0;        // c1: layers with colour planes and white
  uint32_t mColourOnly = 0;  // c2: layers with colour planes and no white
  uint8_t mPassField = 0;    // of the last layer with colour planes
  uint8_t mPrintMethod = 0;  // driver settings 2, byte 14
  int mInputLayers = 0;
  int mLayers[2] = {};   // print layers of the white and the colour output
  int mEntries[2] = {};  // their layer entries
  // Per output, per layer written: bytes, first line, line commands.
  std::vector<uint32_t> mLayerStats[2];
  long mTrailerStart[2] = {};
};

// The one-input rewrites: each copies its input into its output in one
// forward pass (the reversal reads its layers twice), changing a few
// settings. The base holds the input reader, the output writer and the
// input's layer count.
class CJobRewrite {
 public:
  CJobRewrite();
  virtual ~CJobRewrite();
  CJobRewrite(const CJobRewrite&) = delete;
  CJobRewrite& operator=(const CJobRewrite&) = delete;
  int Open(const char* input, const char* output);
  int Close();

 protected:
  CZepCmd mIn;
  CZepCmd mOut;
  uint8_t mLayers = 0;
};

// Sets the white pass steps of the first two layers of a divided job (every
// layer block is copied); a job of fewer than two layers is refused (-410).
class CModifyDivide2 : public CJobRewrite {
 public:
  CModifyDivide2();
  ~CModifyDivide2() override;
  int Process(uint8_t first, uint8_t second);
};

// Prepares a white job (and its colour layer) for polyester garments.
class CPolyEZep : public CJobRewrite {
 public:
  CPolyEZep();
  ~CPolyEZep() override;
  // level 0 to 4; others are refused (-409).
  int Process(int level);
};

// Turns a job into a reversal print: its colour layers first, then white,
// with a black-enhance level.
class CReversalZep : public CJobRewrite {
 public:
  CReversalZep();
  ~CReversalZep() override;
  // level 0 to 3; others are refused (-409). A layer of both white and
  // colour has no place in the new order and is refused (-412).
  int Process(uint8_t level);
};

// Turns the colour planes of a job into finishing-fluid planes. The job's
// print layers must be the one or two its ink flags give (else -411).
class CConvOCUA : public CJobRewrite {
 public:
  CConvOCUA();
  ~CConvOCUA() override;
  int Process();
};

// Turns colour planes into special-colour planes: mode 1 black and cyan,
// mode 0 black and yellow (the other colours dropped).
class CConvSpecial : public CJobRewrite {
 public:
  CConvSpecial();
  ~CConvSpecial() override;
  int Process(int mode);
};

#endif
