/* Job-file tools: finished job files stacked, merged, split and rewritten
 * without rendering them again. Each returns 0 or a code of its own band and
 * leaves no output on failure. */
#ifndef QVR7M_JOB_TOOLS_H
#define QVR7M_JOB_TOOLS_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Appends the layers of the second job after those of the first; the second
 * job's first layer waits pause seconds (low byte; 0xFFFFFFFF: as it is).
 * Returns 0; -2801, -2802, -2803 a file can't be opened (or the output names
 * an input); -2804, -2805 a damaged first or second job; -2806, -2807 a
 * malformed first or second job; -2808 more than 10 layers; -2809 the platens
 * differ; -2810 the extra inks differ; -2800 any other failure. */
int QVStackData(const char* first, const char* second, uint32_t pause, const char* output);
/* Stacks a one-layer colour-over-white job on a base job, setting the white
 * pass steps by mode. Codes as QVStackData; -2800 when the second job is not
 * such a job or the platens differ. */
int QVStackData_MMB(const char* first, const char* second, uint32_t pause, int mode, const char* output);

int QVR7mStackData(const char* first, const char* second, uint32_t pause, const char* output);
int QVR7mStackData_MMB(const char* first, const char* second, uint32_t pause, int mode, const char* output);

QVR7M_EXTERN_C_END

#endif
