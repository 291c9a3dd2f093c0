/* Driver folder, per-model setup value and library-version reading. */
#ifndef QVR7M_ENVIRONMENT_H
#define QVR7M_ENVIRONMENT_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

/* Model bits of the printer type mask; only 0x100 (QVR-7m) is driven here. */
#define QVR7M_MODEL_BIT 0x100

/* Copies the driver folder path (ending in '/', at most 201 bytes with the
 * NUL) into the caller's buffer of at least 260 bytes. */
void QVR_GetDriverPath(char* path);

/* Returns the "SetupMode" integer of the model's property list in the driver
 * folder; 0 for a missing file or key, a wrong type or an unknown model bit. */
int QVR_GetCustomMode(int modelBit);

QVR7M_EXTERN_C_END

#endif
