/* Image processing of a job: a page handed over as bands of RGB or RGBA rows
 * becomes the printer's job data, delivered through the caller's write
 * callback. One handle serves one job of one page:
 * open, bands from top to bottom, end of page, close. */
#ifndef QVR7M_IMAGE_PROCESS_H
#define QVR7M_IMAGE_PROCESS_H

#include "qvr7m_jobdata.h"
#include "qvr7m_option.h"
#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* The image-process handle; opaque to callers. */
typedef struct _IMG_PROCESS_PARAM _IMG_PROCESS_PARAM;

/* Returns a new handle for pages `width` pixels wide and *err = 0; the caller
 * closes it with CloseZEImgProcessParam. On failure returns the all-ones
 * pointer with *err < 0 (-25: no layer plan or a stage could not be opened,
 * -24: out of memory) and nothing has been written through `callback`. */
_IMG_PROCESS_PARAM* OpenZEImgProcessParam(int32_t width, PRINT_INFO print, OUTPUT_INFO output, void* user,
                                          SENDDATA_CALLBACK callback, int32_t* err);

/* Processes one band. header[1] = width in pixels, header[2] = rows; rgb holds
 * rows x width x 3 bytes (R, G, B), packed, or is NULL for blank rows.
 * firstLine is the page line of the first row. Returns 0; -21 invalid handle,
 * -22 width differs from the open width, -24 out of memory, or a stage code.
 * The pixels stay the caller's and are only read. */
int32_t ZEImgProcess(_IMG_PROCESS_PARAM* handle, const uint8_t* rgb, const uint32_t* header, uint32_t firstLine,
                     int8_t lineFlag, int8_t colourFlag);

/* As ZEImgProcess for rows of 4 bytes per pixel (R, G, B, alpha); NULL rgba
 * is a fully transparent band. */
int32_t ZEImgProcess_RGBA(_IMG_PROCESS_PARAM* handle, const uint8_t* rgba, const uint32_t* header, uint32_t firstLine,
                          int8_t lineFlag, int8_t colourFlag);

/* As ZEImgProcess_RGBA plus `special`: rows x width x 2 bytes of the two
 * special-colour channels (may be NULL), used by jobs with special or
 * fluorescent colour planes. */
int32_t ZEImgProcess_RGBA_SP(_IMG_PROCESS_PARAM* handle, const uint8_t* rgba, const uint8_t* special,
                             const uint32_t* header, uint32_t firstLine, int8_t lineFlag, int8_t colourFlag);

/* Ends the page (rest lines, preview, layout and dot counts). Returns 0,
 * -23 invalid handle, or a stage code; 0 at once after a failed band. */
int32_t ZEEndPage(_IMG_PROCESS_PARAM* handle, int8_t lineFlag);

/* Ends the job and frees the handle (also after failures). Returns 0, -20
 * invalid handle, or the last failure of the close steps. */
int32_t CloseZEImgProcessParam(_IMG_PROCESS_PARAM* handle);

/* Returns 4, the version of this interface. */
int32_t GetInfoVersion(void);

QVR7M_EXTERN_C_END

#endif
