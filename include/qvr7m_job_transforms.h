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
// rule of the transform.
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

#endif
