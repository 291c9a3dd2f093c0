/* Printer lookup and job sending: the QVR_ functions that find the print
 * queues of the printer family and send finished job files to them. */
#ifndef QVR7M_PRINTERS_H
#define QVR7M_PRINTERS_H

#include <stdbool.h>

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Printer type of a print queue: at most one model bit (by the queue's
 * make-and-model name) and exactly one connection bit. */
typedef uint32_t QVR_PRINTER_TYPE;

#define QVR_PRINTER_TYPE_QV8 0x00000001u
#define QVR_PRINTER_TYPE_QVR2 0x00000002u
#define QVR_PRINTER_TYPE_QVRMAX 0x00000004u
#define QVR_PRINTER_TYPE_QVR7 0x00000008u
#define QVR_PRINTER_TYPE_QVR7SP 0x00000010u
#define QVR_PRINTER_TYPE_QVR7IS 0x00000020u
#define QVR_PRINTER_TYPE_QVR900TR 0x00000040u
#define QVR_PRINTER_TYPE_QVR210 0x00000080u
#define QVR_PRINTER_TYPE_QVR7M 0x00000100u
#define QVR_PRINTER_TYPE_QVR7MSP 0x00000200u
#define QVR_PRINTER_TYPE_QVR150 0x00000400u
#define QVR_PRINTER_TYPE_MODELS 0x00FFFFFFu
#define QVR_PRINTER_TYPE_FILEOUTPUT 0x80000000u
#define QVR_PRINTER_TYPE_USB 0x40000000u
#define QVR_PRINTER_TYPE_NETWORK 0x20000000u
#define QVR_PRINTER_TYPE_CONNECTIONS 0xFF000000u

/* Longest queue address or identifier handed out, terminating NUL included;
 * callers' buffers must hold this many bytes. */
#define QVR_PRINTER_TEXT_MAX 260

/* Called once per enumerated queue with its full printer type, its name
 * (valid during the call) and the caller's context; false ends the walk. */
typedef bool (*ENUM_PRINTER_CALLBACK)(QVR_PRINTER_TYPE type, const char* name, void* context);
/* The name-only callback of QVEnumPrinters. */
typedef bool (*QV_ENUM_PRINTERS_CALLBACK)(const char* name);

/* A print queue as the print system described it when looked up; owned by
 * the library and valid until the process ends. */
typedef struct QVR_PM_PRINTER QVR_PM_PRINTER;

/* Walks the local queues whose type has a model bit and a connection bit of
 * the mask, are not shared from elsewhere and are online (file-output queues
 * when the mask has that bit: without the test). Returns 0 after the last
 * queue, -4 when the callback returned false, -3 on an internal failure. */
int QVR_EnumPrinter(uint32_t mask, ENUM_PRINTER_CALLBACK callback, void* context);
/* Returns the type of the queue of that name, 0 when there is none. */
QVR_PRINTER_TYPE QVR_GetPrinterType(const char* name);
/* Returns false when no queue has that name, its address is empty or longer
 * than QVR_PRINTER_TEXT_MAX - 1 bytes; otherwise copies the address (host
 * name or IP literal, terminated) into the buffer, when given, and returns
 * true. */
bool QVR_GetPrinterAddress(char* address, const char* name);
/* Returns true when the address answers an ICMP echo request within a
 * second. */
bool QVR_IsOnlineAddress(const char* address);
/* Copies the print system's identifier of the named queue (terminated) into
 * the buffer of QVR_PRINTER_TEXT_MAX bytes; writes nothing when there is no
 * such queue. */
void QVR_SUB_GetPID(char* identifier, const char* name);
/* QVR_EnumPrinter for QVR-7m queues on every connection (mask 0xE0000100),
 * passing only the name on; same results. */
int QVEnumPrinters(QV_ENUM_PRINTERS_CALLBACK callback);

/* The same lookups on a queue record. PrinterGetPMPrinter returns null when
 * no queue has that name; PrinterGetAddress returns "" for USB queues. */
const QVR_PM_PRINTER* PrinterGetPMPrinter(const char* name);
QVR_PRINTER_TYPE GetPrinterType(const QVR_PM_PRINTER* printer);
const char* PrinterGetAddress(const QVR_PM_PRINTER* printer);
bool PrinterIsOnline(const QVR_PM_PRINTER* printer);
bool PrinterIsOnlineLAN(const char* address);
bool PrinterIsOnlineUSB(const char* identifier);

/* Sends a job file unchanged as a raw job to the named queue (or, for a
 * file-output queue, into the viewer's cache folder). Returns 0, -1 (job file
 * unreadable), -2 (job or job file not created), -6 (data refused), -7 (job
 * file write short) or -99 (file-output queue without target or viewer). On
 * failure nothing is delivered. */
int QVR_SendFileWithName(const char* name, const char* path, const char* title);
/* As QVR_SendFileWithName, with the file-name, sender-environment and (when
 * extra is not 0) sender-flag commands inserted after the job-name command;
 * the title is the file name without folder and extension. flag is unused. */
int QVR_SendFileModified(const char* name, const char* path, uint8_t extra, uint8_t flag);
/* Sends the resource file "<resource>.zeq7" of the resource folder; the
 * resource name is the title. -1 when the resource is missing. */
int QVR_SendResource(const char* name, const char* resource);
/* QVR_SendFileWithName and QVR_SendFileModified (low byte of extra, flag 0)
 * for outside clients: -99 becomes -1407, any other negative c becomes
 * c - 1800. */
int QVPrintData(const char* printerName, const char* path, const char* title);
int QVPrintData_AJD(const char* printerName, const char* path, uint32_t extra);

QVR7M_EXTERN_C_END

#endif
