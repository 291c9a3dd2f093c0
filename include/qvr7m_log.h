/* Printer log services: a printer's event log fetched into a file, and such a
 * file turned into print, operation and maintenance history CSV files. */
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
 * byte for byte. Returns 0 or a QVLOG_ERR_ code of the 2500s. */
int QVGetLog(const char* queueName, const char* logPath);

/* Reads the log file logPath and writes the history files whose paths are
 * given (NULL or "" skips one) from the records with printer-clock seconds
 * (since 2000-01-01 UTC) in [from, to]; to = 0 sets no upper limit. Stops at
 * the first file that cannot be written; files written before it stay.
 * Returns 0 or a QVLOG_ERR_ code of the 2600s. */
int QVPickLog(const char* logPath, const char* printPath, const char* operPath, const char* maintPath, int64_t from,
              int64_t to);

QVR7M_EXTERN_C_END

#endif
