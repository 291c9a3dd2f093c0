/* Driver folder, per-model setup value and library-version reading. */
#ifndef QVR7M_ENVIRONMENT_H
#define QVR7M_ENVIRONMENT_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

QVR7M_EXTERN_C_END

#endif
