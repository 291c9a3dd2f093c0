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

/* Merges a white job with a one-layer colour job of the same page: the white
 * job's last layer prints both. Returns 0, -2801 to -2803 (files), -2804 and
 * -2806 (white job damaged or not as required), -2805 and -2807 (colour
 * job), -2809 platens differ, -2810 resolutions differ, -2800. */
int QVMergeData(const char* white, const char* colour, const char* output);
/* Splits a white-and-colour job into a white job and a colour job. Returns 0,
 * -2901, -2902, -2903 (files), -2904 (damaged), -2905 (not a white-and-colour
 * job, or malformed) or -2900; neither output remains on failure. */
int QVSplitData(const char* input, const char* whiteOutput, const char* colourOutput);
/* Sets the white pass steps of a two-layer job to the low bytes of first and
 * second. Returns 0, -3001, -3002 (files), -3004 (damaged), -3005
 * (malformed) or -3000; a partial output stays. */
int QVModifyDivide2(const char* input, const char* output, int first, uint32_t second);
/* Prepares a white job for polyester garments at level 0 to 4. Returns 0,
 * -3101, -3102, -3104, -3105 or -3100 (a level or job the rules refuse). */
int QVPolyEData(const char* input, const char* output, uint32_t level);
/* Turns a job into a reversal print (colour layers first) with the
 * black-enhance level 0 to 3 (low byte). Returns 0, -3401, -3402, -3404,
 * -3405 or -3400. */
int QVReversalData(const char* input, const char* output, int level);

int QVR7mStackData(const char* first, const char* second, uint32_t pause, const char* output);
int QVR7mStackData_MMB(const char* first, const char* second, uint32_t pause, int mode, const char* output);

int QVR7mMergeData(const char* white, const char* colour, const char* output);
int QVR7mSeparateData(const char* input, const char* whiteOutput, const char* colourOutput);
int QVR7mModifyDivide2(const char* input, const char* output, int first, uint32_t second);
int QVR7mPolyEData(const char* input, const char* output, uint32_t level);
int QVR7mReversalData(const char* input, const char* output, int level);

QVR7M_EXTERN_C_END

#endif
