// The staged parsers that the record sources chain; not for callers outside
// the status records. Each fills what the view reaches and returns true only
// when its stage is complete.
#pragma once

#include "bidi/link/sequence_ref.h"

namespace QvBidi {

struct RealtimeStatus;
struct RealtimeStatusEx;
struct RealtimeStatusQvr7Base;
struct RealtimeStatusQvr7SpBase;

// Fewer than 428 bytes: false, nothing touched.
bool ParseRealtimeStatusData(const SequenceRef<unsigned char>& data, RealtimeStatus& status);
// The extension from 428 on; true from 692 bytes on.
bool ParseRealtimeStatusDataEx(const SequenceRef<unsigned char>& data, RealtimeStatusEx& status);
// Fewer than 696 bytes: false, nothing touched.
bool ParseRealtimeStatusQvr7BaseData(const SequenceRef<unsigned char>& data, RealtimeStatusQvr7Base& status);
// Fewer than 700 bytes: false, nothing touched.
bool ParseRealtimeStatusQvr7SpBaseData(const SequenceRef<unsigned char>& data, RealtimeStatusQvr7SpBase& status);

}  // namespace QvBidi
