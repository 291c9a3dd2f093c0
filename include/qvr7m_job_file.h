/* Finished job files and image files: the settings and a preview picture of
 * a job file, its print time, and printing an image file through a printer
 * handle. */
#ifndef QVR7M_JOB_FILE_H
#define QVR7M_JOB_FILE_H

#include <stdbool.h>

#include "qvr7m_option.h"
#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

#pragma pack(push, 1)

/* The settings of a job file (227 bytes, packed, host byte order). Texts end
 * with a NUL. */
typedef struct _JOB_FILE_INFO {
  char jobName[128];
  char jobDate[20];    /* "%d/%m/%Y %H:%M" local time; empty when the job has none */
  uint8_t printMethod; /* 1 reversal, 2 cut sheet, else garment or roll */
  char platenName[8];
  uint8_t platenHeightGiven;
  uint8_t platenHeight;
  uint8_t inkMode; /* 0 colour, 1 white, 2 white and colour, 3 black only, 4 neither */
  uint8_t finishing;
  uint8_t resolution; /* 0 0606, 1 1212, 2 1209, 3 1206, 4 12HQ */
  uint8_t ecoMode;
  uint8_t inkVolume;
  uint8_t blackEnhance;
  uint8_t highlight;
  uint8_t mask;
  uint8_t whiteEnhance; /* half steps */
  uint8_t antiBlur;
  uint32_t printTime; /* hundredths */
  uint32_t whiteness;
  uint8_t divide;
  uint8_t divideSpan;
  uint8_t pause;
  uint8_t pauseSpan;
  uint8_t materialBlack;
  uint8_t multiplePass;
  uint8_t transparentOn;
  uint32_t transparentColor; /* 0x00BBGGRR */
  uint8_t tolerance;
  uint8_t minWhite;
  uint8_t choke;
  uint8_t saturation;
  uint8_t brightness;
  uint8_t contrast;
  int32_t cyanBalance;
  int32_t magentaBalance;
  int32_t yellowBalance;
  int32_t blackBalance;
  uint8_t uniDirectional;
  uint32_t colorInk; /* hundredths of a cubic centimetre */
  uint32_t whiteInk;
  uint32_t finishingInk;
  uint32_t copies;
} _JOB_FILE_INFO;

/* A page rectangle in pixels, passed by value: left, top, right, bottom,
 * origin at the top left. */
typedef struct tagRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} tagRECT;

#pragma pack(pop)

QVR7M_CHECK_SIZE(_JOB_FILE_INFO, 227);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, jobName, 0);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, jobDate, 128);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, printMethod, 148);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, platenName, 149);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, platenHeightGiven, 157);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, platenHeight, 158);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, inkMode, 159);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, finishing, 160);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, resolution, 161);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, ecoMode, 162);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, inkVolume, 163);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, blackEnhance, 164);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, highlight, 165);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, mask, 166);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, whiteEnhance, 167);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, antiBlur, 168);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, printTime, 169);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, whiteness, 173);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, divide, 177);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, divideSpan, 178);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, pause, 179);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, pauseSpan, 180);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, materialBlack, 181);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, multiplePass, 182);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, transparentOn, 183);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, transparentColor, 184);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, tolerance, 188);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, minWhite, 189);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, choke, 190);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, saturation, 191);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, brightness, 192);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, contrast, 193);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, cyanBalance, 194);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, magentaBalance, 198);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, yellowBalance, 202);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, blackBalance, 206);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, uniDirectional, 210);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, colorInk, 211);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, whiteInk, 215);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, finishingInk, 219);
QVR7M_CHECK_OFFSET(_JOB_FILE_INFO, copies, 223);
QVR7M_CHECK_SIZE(tagRECT, 16);

/* Codes of the job-file functions. */
#define QV_ERR_PRINT_FILE_IMAGE (-2001)  /* the image file can't be loaded */
#define QV_ERR_EXTRACT_LOAD (-2201)      /* the job file does not load or validate */
#define QV_ERR_EXTRACT_PREVIEW (-2202)   /* no preview picture could be built */
#define QV_ERR_EXTRACT_PNG_WRITE (-2304) /* the PNG file can't be written */
#define QV_ERR_EXTRACT_PNG_NAME (-2305)  /* the PNG path does not end in ".png" */

/* Prints an image file (PNG or JPEG) scaled into rect on a page of the job's
 * page size, through a printer handle opened on printerName (see
 * QVOpenPrinter). fixWhite turns pure white pixels into 254 grey. Returns 0,
 * -2001, or the first negative code of the handle's open, band or close. */
int QVPrintFile(const char* printerName, tagRECT rect, const char* imagePath, bool fixWhite, _QVR7M_OPTION option);

/* Loads a job file and fills *info with its settings; with pngPath, also
 * writes a preview of the whole job there, fitted into maxSize (width in the
 * low 32 bits, height in the high 32 bits, 0 = no limit). Returns 0, -2201,
 * -2202, -2304 or -2305 (*info is filled for -2304 and -2305). */
int QVExtractData(const char* jobPath, _JOB_FILE_INFO* info, const char* pngPath, uint64_t maxSize);

/* Estimates the printing time of a job file and writes the seconds as
 * decimal text, without a line end, to outputPath (created anew), or to
 * standard output for an empty path. Returns 0, a reader code (-101, -201 to
 * -206, -301) or -1 when the output can't be written. */
int QVPrintTime(const char* jobPath, const char* outputPath);

QVR7M_EXTERN_C_END

#endif
