// Every status record, for callers that pick one by the printer's model.
#pragma once

#include "bidi/status/live_status.h"
#include "bidi/status/live_status_qvr7.h"
#include "bidi/status/live_status_qvr7_sp.h"
#include "bidi/status/realtime_status.h"
#include "bidi/status/realtime_status_ex.h"
#include "bidi/status/realtime_status_qvr7.h"
#include "bidi/status/realtime_status_qvr7_sp.h"
#include "bidi/status/realtime_status_qvr7_sp_enhance.h"
