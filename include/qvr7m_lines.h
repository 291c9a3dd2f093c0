/* Line ordering buffers: the line record every pipeline stage passes on, one
 * raster line of all ink planes as 16-bit ink amounts or as halftoned bytes. */
#ifndef QVR7M_LINES_H
#define QVR7M_LINES_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* One line of ink planes (colour planes, then the white plane when present).
 * The null and invalid flags are stored by several halftone threads at once;
 * read and write them only through the accessors below, which use single-byte
 * atomic accesses. */
typedef struct _LINE_ORDERING_DATA {
  uint32_t inkNum;   /* planes of the line */
  uint32_t colorNum; /* colour planes among them (4 or 6) */
  uint32_t size;     /* samples per plane: pixels (16-bit) or bytes */
  uint8_t bNull;     /* 1: blank line, plane data not meaningful, not copied */
  uint8_t bInvalid;  /* 1: no output yet (choke window filling), not sent */
  uint8_t b16bit;    /* 1: u16 samples, 0: byte samples */
  uint8_t reserved;
  uint8_t** byteData; /* inkNum byte planes, NULL for a 16-bit line */
  uint16_t** data16;  /* inkNum 16-bit planes, NULL for a byte line */
} _LINE_ORDERING_DATA;

QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, inkNum, 0);
QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, colorNum, 4);
QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, size, 8);
QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, bNull, 12);
QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, bInvalid, 13);
QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, b16bit, 14);
QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, byteData, 16);
QVR7M_CHECK_OFFSET(_LINE_ORDERING_DATA, data16, 16 + sizeof(void*));
QVR7M_CHECK_SIZE(_LINE_ORDERING_DATA, 16 + 2 * sizeof(void*));

/* Returns an array of `lines` zeroed lines (NULL when memory is short or a
 * count is negative); the caller frees it with ZEFree_N_LineOrderingData. */
_LINE_ORDERING_DATA* ZEAlloc_N_LineOrderingData(int lines, int size, int inkCount, int colorCount, uint8_t is16bit);

/* Returns 0, or -221 for a NULL array; frees the planes of `lines` lines and
 * the array. The array must come from ZEAlloc_N_LineOrderingData. */
int ZEFree_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int count);

/* Returns 0, -225 for a NULL line, -228 when the shapes differ; copies the
 * null flag, then (for a non-null source) every plane. */
int ZECopyLineOrderingData(_LINE_ORDERING_DATA* destination, const _LINE_ORDERING_DATA* source);

/* Returns 0, or -226 for a NULL array; clears both flags and zeroes the
 * planes of `count` lines. */
int ZEReset_N_LineOrderingData(_LINE_ORDERING_DATA* lines, int count);

/* Accessors: no checks, the line must be valid. Pointers stay owned by the
 * line. */
uint8_t** ZEGetByteData_LineOrdering(const _LINE_ORDERING_DATA* line);
uint16_t** ZEGet16bitData_LineOrdering(const _LINE_ORDERING_DATA* line);
uint32_t ZEGetDataSize_LineOrdering(const _LINE_ORDERING_DATA* line);
uint32_t ZEGetInkNum_LineOrdering(const _LINE_ORDERING_DATA* line);
uint32_t ZEGetColorNum_LineOrdering(const _LINE_ORDERING_DATA* line);
uint8_t ZEGetNull_LineOrderingData(const _LINE_ORDERING_DATA* line);
void ZESetNull_LineOrderingData(_LINE_ORDERING_DATA* line, uint8_t flag);
uint8_t ZEGetInvalid_LineOrderingData(const _LINE_ORDERING_DATA* line);
void ZESetInvalid_LineOrderingData(_LINE_ORDERING_DATA* line, uint8_t flag);
uint8_t ZEGetB16bit_LineOrderingData(const _LINE_ORDERING_DATA* line);

QVR7M_EXTERN_C_END

#ifdef __cplusplus
/* Returns 0, -230 for a NULL line, -229 when the shapes differ or the plane
 * range lies outside the source; copies source planes first..last into
 * destination planes 0..last-first. C++ only: it overloads the copy above. */
int ZECopyLineOrderingData(_LINE_ORDERING_DATA* destination, const _LINE_ORDERING_DATA* source, int first, int last);
#endif

#endif
