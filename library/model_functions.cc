// The small status and estimate functions of the model's entry points.
#include "qvr7m_environment.h"
#include "qvr7m_model.h"

extern "C" int QVCheckStatus(void) {
  return 0;
}

// Any exception from the mode query is reported as 0, the same as a zero mode.
extern "C" int QVGetCustom(void) {
  try {
    return QVR_GetCustomMode(QVR7M_MODEL_BIT);
  } catch (...) {
    return 0;
  }
}

extern "C" int QVCalcOption(uint32_t* printTime, uint32_t* whiteness, _QVR7M_OPTION option) {
  try {
    const int check = QVR7m_CheckOption(0, option);
    if (check < 0) return check;
    // The option is normalised in a copy, so the caller's option stays as passed; both the time
    // and the whiteness come from that copy.
    _QVR7M_OPTION normalised = option;
    QVR7m_ModifyOption(&normalised);
    const int time = QVR7m_GetPrintTimeDisp(normalised);
    const int white = QVR7m_GetWhiteness(normalised);
    if (printTime != nullptr) *printTime = static_cast<uint32_t>(time);
    if (whiteness != nullptr) *whiteness = static_cast<uint32_t>(white);
    return 0;
  } catch (...) {
    // Any exception from the check or the estimates gives -1, and neither output is written.
    return -1;
  }
}
