/* Printer log, status and control services: a printer's event log fetched
 * into a file, and such a file turned into print, operation and maintenance
 * history CSV files; the printer's status and identifiers written to files;
 * printer operations and control-channel requests. */
#ifndef QVR7M_LOG_H
#define QVR7M_LOG_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Results of the log services; 0 is success. */
enum {
  QVLOG_ERR_OPEN_PRINTER = -2501,  /* the printer cannot be opened */
  QVLOG_ERR_LOG_FILE = -2502,      /* the log file cannot be created or written */
  QVLOG_ERR_FETCH = -2503,         /* the fetch failed; the file keeps what arrived */
  QVLOG_ERR_OPEN_LOG = -2601,      /* the log file cannot be opened */
  QVLOG_ERR_NO_RECORD = -2602,     /* the log file holds no record */
  QVLOG_ERR_PRINT_HISTORY = -2603, /* the print history cannot be written */
  QVLOG_ERR_OPER_HISTORY = -2604,  /* the operation history cannot be written */
  QVLOG_ERR_MAINT_HISTORY = -2605  /* the maintenance history cannot be written */
};

/* Fetches the printer log of the print queue queueName into the file logPath,
 * byte for byte. Returns 0 or a QVLOG_ERR_ code of the 2500s. An existing
 * regular file is replaced only by a whole log and keeps its bytes on any
 * failure; a new file keeps what arrived. */
int QVGetLog(const char* queueName, const char* logPath);

/* Reads the log file logPath and writes the history files whose paths are
 * given (NULL or "" skips one) from the records with printer-clock seconds
 * (since 2000-01-01 UTC) in [from, to]; to = 0 sets no upper limit. Stops at
 * the first file that cannot be written; files written before it stay.
 * Returns 0 or a QVLOG_ERR_ code of the 2600s. */
int QVPickLog(const char* logPath, const char* printPath, const char* operPath, const char* maintPath, int64_t from,
              int64_t to);

/* Results of the status, identifier and control services; 0 is success. */
enum {
  QVCTRL_ERR_INDEX = -2400,        /* control request index outside 0..7 */
  QVCTRL_ERR_CONNECT = -2401,      /* no network location, no answer, or no connection */
  QVCTRL_ERR_SEND = -2402,         /* the request cannot be sent */
  QVCTRL_ERR_REPLY = -2403,        /* no whole reply, another header, or a non-zero result */
  QVSTAT_ERR_OPEN = -2701,         /* the printer cannot be opened or reached */
  QVSTAT_ERR_STATUS = -2702,       /* the status request failed or cannot be sent */
  QVSTAT_ERR_REPLY = -2703,        /* no whole reply / the ink-version request failed */
  QVSTAT_ERR_STATUS_FILE = -2704,  /* the status file cannot be written */
  QVSTAT_ERR_OPTION_FILE = -2705,  /* the option file cannot be written */
  QVSTAT_ERR_MAINT_FILE = -2706,   /* the maintenance file cannot be written */
  QVSTAT_ERR_INK_VERSIONS = -2707, /* the ink versions cannot be appended */
  QVOPER_ERR_OPERATION = -2900,    /* not one of the operations 10, 101, 102, 103 */
  QVOPER_ERR_OPEN = -2901,         /* the printer handle cannot be made */
  QVOPER_ERR_FAILED = -2902,       /* the operation failed */
  QVOPER_ERR_REFUSED = -2904,      /* the printer answered with result code 1 */
  QVNUM_ERR_OPEN = -3201,          /* the printer handle cannot be made */
  QVNUM_ERR_FETCH = -3202,         /* the identifiers request failed */
  QVNUM_ERR_CODE_FILE = -3203,     /* the identification-code file cannot be written */
  QVNUM_ERR_SERIAL_FILE = -3204,   /* the serial-number file cannot be written */
  QVNUM_ERR_MAC_FILE = -3205       /* the MAC-address file cannot be written */
};

/* The selector of QVControlPrinter that makes the call a printer operation:
 * "qvr7" read as a big-endian number. */
#define QVCTRL_OPERATE_SELECTOR 0x71767237u

/* One line of a status CSV file: the quoted name, then count values of width
 * bytes each from offset on, printed by kind (0 decimal, 1 hexadecimal,
 * 2 version, 3 IPv4 address, 4 printer-clock date, 5 text, 6 level with
 * 0xFFFF as "-"). A table ends with a null name. */
typedef struct _TITEM_ {
  const char* name;
  int32_t offset;
  int32_t kind;
  int32_t width;
  int32_t count;
} _TITEM_;

QVR7M_CHECK_OFFSET(_TITEM_, offset, sizeof(const char*));
QVR7M_CHECK_OFFSET(_TITEM_, kind, sizeof(const char*) + 4);
QVR7M_CHECK_OFFSET(_TITEM_, width, sizeof(const char*) + 8);
QVR7M_CHECK_OFFSET(_TITEM_, count, sizeof(const char*) + 12);
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
QVR7M_CHECK_SIZE(_TITEM_, 24);
#endif

/* The items of the status, option and maintenance files over the enhanced
 * status block, and of the ink versions appended to the maintenance file. */
extern const _TITEM_ itemStatus[];
extern const _TITEM_ itemOption[];
extern const _TITEM_ itemMaint[];
extern const _TITEM_ itemMainteInkVer[];

/* Writes the status, option and maintenance CSV files of the printer named
 * printerName (a print queue; a NULL or "" path skips that file).
 * Returns 0, or -2701 to -2707. */
int QVGetStatus(const char* printerName, const char* statusPath, const char* optionPath, const char* maintPath);

/* Writes the printer's 18-digit identification code, serial number and MAC
 * address into one file each (a NULL or "" path skips that file).
 * Returns 0, or -3201 to -3205. */
int QVGetNumber(const char* printerName, const char* codePath, const char* serialPath, const char* macPath);

/* A printer operation when selector is QVCTRL_OPERATE_SELECTOR (first: 10
 * start print, 101 platen height, 102 platen unit, 103 panel button; second:
 * its argument), else the control-channel request of index first (0..7).
 * Returns 0, -2900 to -2904 or -2400 to -2403. */
int QVControlPrinter(const char* printerName, int first, int second, uint32_t selector);

/* The model's names of the services: each returns what its service returns. */
int QVR7mControlPrinter(const char* printerName, int first, int second, uint32_t selector);
int QVR7mGetStatus(const char* printerName, const char* statusPath, const char* optionPath, const char* maintPath);
int QVR7mGetNumber(const char* printerName, const char* codePath, const char* serialPath, const char* macPath);
int QVR7mGetLog(const char* queueName, const char* logPath);
int QVR7mPickLog(const char* logPath, const char* printPath, const char* operPath, const char* maintPath, int64_t from,
                 int64_t to);

QVR7M_EXTERN_C_END

#ifdef __cplusplus
/* The status file writers, for C++ hosts. A path must not be NULL; "" is
 * standard output. WriteCsvFile appends when append is non-zero; it returns
 * 0, -1 when the file cannot be opened or written, -2 when an item lies
 * beyond the source (the lines before it stay). */
int WriteCsvFile(const char* path, int8_t append, const uint8_t* source, int32_t length, const _TITEM_* items);
/* WriteCsvFile with itemStatus, itemOption, and itemMaint (append 0) or
 * itemMainteInkVer (append non-zero). */
int WriteStatFile(const char* path, int8_t append, const uint8_t* source, uint32_t length);
int WriteOptFile(const char* path, int8_t append, const uint8_t* source, uint32_t length);
int WriteMaintFile(const char* path, int8_t append, const uint8_t* source, uint32_t length);
/* The bytes alone: 0, -1 when the file cannot be opened, -2 when not all of
 * them were written. */
int WriteDataFile(const char* path, const uint8_t* bytes, uint32_t count);
/* The text's bytes; a NULL value writes an empty file. */
int WriteNumberFile(const char* path, const char* value);
#endif

#endif
