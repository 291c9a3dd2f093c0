/* Job data: the write callback through which the pipeline hands over every
 * byte of the job data (the pipeline's open function takes one). */
#ifndef QVR7M_JOBDATA_H
#define QVR7M_JOBDATA_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Receives length bytes of one command (or its first part) for stream 0 (the
 * job output) or a side stream 1..4. pad: pad the stream with zero bytes to a
 * multiple of 4 after these bytes. flush: append side stream `stream` to the
 * output (data and length unused). Returns 0 or a negative code; the pipeline
 * treats any negative result as a failed write. */
typedef int (*SENDDATA_CALLBACK)(const uint8_t* data, int length, void* user, int8_t pad, int stream, int8_t flush);

QVR7M_EXTERN_C_END

#endif
