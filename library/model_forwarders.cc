// The model's own entry points: each is one call of its target with the
// same arguments (a tail jump once optimised).
#include "qvr7m_job_tools.h"
#include "qvr7m_model.h"

extern "C" {

// Returns what QVCheckStatus gives, which as defined in model_functions.cc is always 0.
int QVR7mCheckStatus(void) {
  return QVCheckStatus();
}
// relax goes through as given; QVCalcOption calls the same check with relax 0.
int QVR7mCheckOption(int relax, _QVR7M_OPTION option) {
  return QVR7m_CheckOption(relax, option);
}
// A negative check code comes back unchanged. The outputs are written only on success and only
// where non-null, and any exception gives -1.
int QVR7mCalcOption(uint32_t* printTime, uint32_t* whiteness, _QVR7M_OPTION option) {
  return QVCalcOption(printTime, whiteness, option);
}
// QVGetCustom turns an exception during the mode query into 0.
int QVR7mGetCustom(void) {
  return QVGetCustom();
}
int QVR7mEnumPrinters(QV_ENUM_PRINTERS_CALLBACK callback) {
  return QVEnumPrinters(callback);
}
// The handle out-parameter is forwarded untouched; whatever the target stores there is what the
// caller sees.
int QVR7mOpenPrinter(_PRINTER_PARAM** handle, const char* printerName, _QVR7M_OPTION option) {
  return QVOpenPrinter(handle, printerName, option);
}
// The caller's stream is handed over as is; this wrapper neither opens nor closes it.
int QVR7mOpenPrinterFile(_PRINTER_PARAM** handle, FILE* stream, _QVR7M_OPTION option) {
  return QVOpenPrinterFile(handle, stream, option);
}
int QVR7mClosePrinter(_PRINTER_PARAM* handle) {
  return QVClosePrinter(handle);
}
int QVR7mProcessImage(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgb, int firstLine) {
  return QVProcessImage(handle, size, rgb, firstLine);
}
int QVR7mProcessImage_RGBA(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, int firstLine, bool fixWhite) {
  return QVProcessImage_RGBA(handle, size, rgba, firstLine, fixWhite);
}
int QVR7mProcessImage_RGBA_SP(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, const uint8_t* special,
                              int firstLine, bool fixWhite) {
  return QVProcessImage_RGBA_SP(handle, size, rgba, special, firstLine, fixWhite);
}
int QVR7mPrintFile(const char* printerName, tagRECT rect, const char* imagePath, bool fixWhite, _QVR7M_OPTION option) {
  return QVPrintFile(printerName, rect, imagePath, fixWhite, option);
}
int QVR7mPrintData(const char* printerName, const char* path, const char* title) {
  return QVPrintData(printerName, path, title);
}
int QVR7mPrintData_AJD(const char* printerName, const char* path, uint32_t extra) {
  return QVPrintData_AJD(printerName, path, extra);
}
int QVR7mExtractData(const char* jobPath, _JOB_FILE_INFO* info, const char* pngPath, uint64_t maxSize) {
  return QVExtractData(jobPath, info, pngPath, maxSize);
}
int QVR7mPrintTime(const char* jobPath, const char* outputPath) {
  return QVPrintTime(jobPath, outputPath);
}

int QVR7mStackData(const char* first, const char* second, uint32_t pause, const char* output) {
  return QVStackData(first, second, pause, output);
}
int QVR7mStackData_MMB(const char* first, const char* second, uint32_t pause, int mode, const char* output) {
  return QVStackData_MMB(first, second, pause, mode, output);
}

// White input comes first and colour second, the order QVMergeData takes them in.
int QVR7mMergeData(const char* white, const char* colour, const char* output) {
  return QVMergeData(white, colour, output);
}
// Forwards to QVSplitData in the same order: input, then white output, then colour output.
int QVR7mSeparateData(const char* input, const char* whiteOutput, const char* colourOutput) {
  return QVSplitData(input, whiteOutput, colourOutput);
}
int QVR7mModifyDivide2(const char* input, const char* output, int first, uint32_t second) {
  return QVModifyDivide2(input, output, first, second);
}
int QVR7mPolyEData(const char* input, const char* output, uint32_t level) {
  return QVPolyEData(input, output, level);
}
int QVR7mReversalData(const char* input, const char* output, int level) {
  return QVReversalData(input, output, level);
}

}  // extern "C"
