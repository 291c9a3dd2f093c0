/* The model's own entry points: every printing and job-file function once
 * more under a name that carries the model (each passes its arguments on
 * unchanged and returns its target's result), and the small status and
 * estimate functions. */
#ifndef QVR7M_MODEL_H
#define QVR7M_MODEL_H

#include <stdbool.h>
#include <stdio.h>

#include "qvr7m_job_file.h"
#include "qvr7m_option.h"
#include "qvr7m_printer.h"
#include "qvr7m_printers.h"
#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Returns 0. */
int QVCheckStatus(void);
/* Returns the "SetupMode" value of the QVR-7m's property list in the driver
 * folder, 0 when the file or the key is missing. */
int QVGetCustom(void);
/* Checks the record (no relaxing) and returns its negative code without
 * writing the outputs; else stores the displayed print time and the
 * whiteness of the normalised record and returns 0. */
int QVCalcOption(uint32_t* printTime, uint32_t* whiteness, _QVR7M_OPTION option);

int QVR7mCheckStatus(void);
int QVR7mCheckOption(int relax, _QVR7M_OPTION option);
int QVR7mCalcOption(uint32_t* printTime, uint32_t* whiteness, _QVR7M_OPTION option);
int QVR7mGetCustom(void);
int QVR7mEnumPrinters(QV_ENUM_PRINTERS_CALLBACK callback);
int QVR7mOpenPrinter(_PRINTER_PARAM** handle, const char* printerName, _QVR7M_OPTION option);
int QVR7mOpenPrinterFile(_PRINTER_PARAM** handle, FILE* stream, _QVR7M_OPTION option);
int QVR7mClosePrinter(_PRINTER_PARAM* handle);
int QVR7mProcessImage(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgb, int firstLine);
int QVR7mProcessImage_RGBA(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, int firstLine, bool fixWhite);
int QVR7mProcessImage_RGBA_SP(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, const uint8_t* special,
                              int firstLine, bool fixWhite);
int QVR7mPrintFile(const char* printerName, tagRECT rect, const char* imagePath, bool fixWhite, _QVR7M_OPTION option);
int QVR7mPrintData(const char* printerName, const char* path, const char* title);
int QVR7mPrintData_AJD(const char* printerName, const char* path, uint32_t extra);
int QVR7mExtractData(const char* jobPath, _JOB_FILE_INFO* info, const char* pngPath, uint64_t maxSize);
int QVR7mPrintTime(const char* jobPath, const char* outputPath);

QVR7M_EXTERN_C_END

#endif
