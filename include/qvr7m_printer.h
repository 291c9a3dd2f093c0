/* Printer handle: an outside application prints a page as bands of RGB or
 * RGBA pixels. Open a handle with a job option record, hand over the bands
 * from top to bottom, close the handle. The handle writes the job data into
 * the caller's stream (QVOpenPrinterFile), into a job file (QVOpenPrinter
 * with an output path, or a "FileOutput" printer), or spools the bands for a
 * print job on a real queue (QVOpenPrinter with a queue's name). */
#ifndef QVR7M_PRINTER_H
#define QVR7M_PRINTER_H

#include <stdbool.h>
#include <stdio.h>
#include <time.h>

#include "qvr7m_option.h"
#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Size of a band, passed by value: width in pixels, number of lines. */
typedef struct tagSIZE {
  int32_t width;
  int32_t lines;
} tagSIZE;

/* The printer handle; opaque to callers. */
typedef struct _PRINTER_PARAM _PRINTER_PARAM;

/* Codes of the printer handle. */
#define QV_ERR_OPEN_CREATE (-1403)      /* null stream; job file or spool image file not created */
#define QV_ERR_OPEN_SUBMIT (-1404)      /* the print job of a spool handle was not accepted */
#define QV_ERR_OPEN_HANDLE (-1405)      /* no place to store the handle (null out-pointer) */
#define QV_ERR_OPEN_SINK (-1406)        /* the job-data sink cannot be created */
#define QV_ERR_OPEN_VIEWER (-1407)      /* "FileOutput" printer while the job-file viewer is not running */
#define QV_ERR_CLOSE_HANDLE (-1502)     /* no handle; handle without its pipeline */
#define QV_ERR_CLOSE_UNFINISHED (-1503) /* the job was not handed over: a band or its completion failed */
#define QV_ERR_BAND_HANDLE (-1601)      /* no handle */
#define QV_ERR_BAND_PIPELINE (-1602)    /* handle without its pipeline; RGB band on a spool handle */
#define QV_ERR_BAND_SIZE (-1603)        /* width is not the page width, or lines <= 0 or above the page height */
#define QV_ERR_BAND_WRITE (-1604)       /* the spool image file took fewer bytes; internal failure */

/* Opens a handle for the printer of that display name (UTF-8). Returns 0
 * and stores the handle, which the caller closes with QVClosePrinter; or a
 * negative code (-1101..-1150 from the option check, -1403..-1407, or a
 * pipeline code) and leaves *handle as it was. A spool handle's print job
 * exists when this returns 0. */
int QVOpenPrinter(_PRINTER_PARAM** handle, const char* printerName, _QVR7M_OPTION option);
/* Opens a handle that writes the job data into stream, which stays the
 * caller's (also after the close). Codes as QVOpenPrinter; -1403 for a null
 * stream. */
int QVOpenPrinterFile(_PRINTER_PARAM** handle, FILE* stream, _QVR7M_OPTION option);

/* Hands over one band of size.lines rows of size.width pixels, R, G, B,
 * packed, whose first row is page line firstLine. Returns 0 (also for a band
 * wholly outside the page) or a negative code. Not for spool handles. */
int QVProcessImage(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgb, int firstLine);
/* As QVProcessImage for R, G, B, A pixels; the pixels are prepared in the
 * caller's buffer (colour-only jobs: composited on white; white-ink jobs
 * with fixWhite: pure white becomes 254). */
int QVProcessImage_RGBA(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, int firstLine, bool fixWhite);
/* As QVProcessImage_RGBA with a special-ink RGBA image of the same size,
 * which is only read. */
int QVProcessImage_RGBA_SP(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, const uint8_t* special, int firstLine,
                           bool fixWhite);
/* Ends the page and the job and frees the handle. Returns 0 or a negative
 * code; a job file or spool image file whose job failed is not handed over. */
int QVClosePrinter(_PRINTER_PARAM* handle);

/* Returns the id of the first running process of that program name, or
 * 0xFFFFFFFF when there is none or the process table cannot be read. */
uint32_t GetProcessID(const char* processName);
/* Reduces the record's job name to its last path component. */
void FixJobName(_QVR7M_OPTION* option);
/* Removes the files of folder (ending in '/') whose last dot-suffix equals
 * extension (".tmp") and whose modification time is at or before time. */
void DeleteOldFile(const char* folder, const char* extension, time_t time);

/* The print job of a spool handle: PrintDriver starts the submission on a
 * thread of its own and returns at once; PrintDriverSub submits and returns
 * 0 or -1404. */
void PrintDriver(const char* printerName, uint32_t jobId, _QVR7M_OPTION option);
int PrintDriverSub(const char* printerName, uint32_t jobId, _QVR7M_OPTION option);

QVR7M_EXTERN_C_END

#endif
