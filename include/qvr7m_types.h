/* Common definitions of the libQVR7mApi public headers: fixed-width types,
 * packing and compile-time layout checks usable from C11 and C++. */
#ifndef QVR7M_TYPES_H
#define QVR7M_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QVR7M_EXTERN_C_BEGIN extern "C" {
#define QVR7M_EXTERN_C_END }
#define QVR7M_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define QVR7M_EXTERN_C_BEGIN
#define QVR7M_EXTERN_C_END
#define QVR7M_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Checks a record member's offset; the layouts are file formats and ABI. */
#define QVR7M_CHECK_OFFSET(type, member, off) \
  QVR7M_STATIC_ASSERT(offsetof(type, member) == (off), #type "." #member " offset")
#define QVR7M_CHECK_SIZE(type, size) QVR7M_STATIC_ASSERT(sizeof(type) == (size), #type " size")

#endif
