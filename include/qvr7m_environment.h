/* Driver folder, per-model setup value and library-version reading. */
#ifndef QVR7M_ENVIRONMENT_H
#define QVR7M_ENVIRONMENT_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Model bits of the printer type mask; only 0x100 (QVR-7m) is driven here. */
#define QVR7M_MODEL_BIT 0x100

/* Copies the driver folder path (ending in '/'; an override gives at most 201
 * characters) with its NUL into the caller's buffer of at least 260 bytes. */
void QVR_GetDriverPath(char* path);

/* Returns the "SetupMode" integer of the model's property list in the driver
 * folder; 0 for a missing file or key, a wrong type or an unknown model bit. */
int QVR_GetCustomMode(int modelBit);

/* Mach-O library identification: reading the name and versions a library
 * file's identification command (LC_ID_DYLIB) carries. Every reader is
 * bounded by the file mapping and by each command's own size, so a crafted
 * file can neither overrun nor loop. */

/* Size of the name buffer of read_dylib_info: longer names are cut to
 * QVR7M_DYLIB_NAME_MAX - 1 bytes and always NUL-terminated. */
#define QVR7M_DYLIB_NAME_MAX 1024

/* Reads the identification command of a Mach-O file (thin, or the first slice
 * of a universal file). Returns 0 when it was found, -1 when the file cannot be
 * mapped, -2 when it is not a Mach-O file, -3 when it has no well-formed
 * identification command. Each output may be NULL; name, when given, must hold
 * QVR7M_DYLIB_NAME_MAX bytes; outputs are written only on success. */
int read_dylib_info(const char* path, char* name, uint32_t* timestamp, uint32_t* compatibility, uint32_t* current);

/* Maps the whole regular file at path privately for reading and writing and
 * stores its length in *size. Returns the address, or NULL for a missing,
 * empty or unreadable file; the caller releases it with munmap(address, *size). */
void* file_mmap(const char* path, size_t* size);

/* Locates the load commands of the Mach-O image in a file mapping of size
 * bytes (a universal file's first slice). Returns 0 and sets *first (a pointer
 * into the mapping), *count (the header's command count, cut to what fits the
 * mapping at 8 bytes each), *available (bytes from *first to the end of the
 * mapping) and *swapped (1 when the image's fields are byte-swapped); returns
 * -1 when the mapping holds no Mach-O image. Outputs may be NULL. */
int get_load_commands(const void* image, size_t size, const void** first, uint32_t* count, size_t* available,
                      int* swapped);

/* Returns the first identification command (type 13, at least 24 bytes) among
 * count load commands starting at first and lying within available bytes, or
 * NULL. The walk stops at a command shorter than 8 bytes or reaching past
 * available; the pointer is into the caller's mapping. */
const void* get_dylib_info(const void* first, uint32_t count, size_t available, int swapped);

QVR7M_EXTERN_C_END

#endif
