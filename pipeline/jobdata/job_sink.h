// The job-data sink: stream 0 goes to the job output, streams 1 to 4 to
// anonymous temporary files that are appended to the output at page end.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qvr7m_jobdata.h"

struct SENDDATA_PARAM {
  int32_t padCounter;  // bytes written mod 4 since the last padding, all streams
  FILE* output;        // job output; null = the running print job's document data
  FILE* sideFiles[4];  // streams 1..4; null once appended or closed
};

namespace qvr::sink {
// Codes of the sink.
inline constexpr int kInvalidSink = -2;
inline constexpr int kOutputWriteFailed = -401;
inline constexpr int kSideWriteFailed = -491;
// A side file that cannot be flushed, rewound or read back: the layer it holds
// would reach the output truncated, so the page fails.
inline constexpr int kSideReadFailed = -492;
inline constexpr int kAppendWriteFailed = -493;
inline constexpr int kNoSideStream = -494;
inline constexpr int kNoSideStreamToAppend = -495;

// Returns a FILE* ("w+b") on an anonymous file made with mkstemp in $TMPDIR (else
// /tmp) and unlinked at once, or null; the caller owns the FILE*.
FILE* openAnonymousFile();
}  // namespace qvr::sink

extern "C" {

// Returns a new sink on output (not owned; null = the print system's request
// data) with its four side files, or the all-ones pointer when a side file
// cannot be created. The caller frees it with CloseZESendDataParam.
SENDDATA_PARAM* OpenSendDataParam(FILE* output);

// Closes the side files still open and frees the sink; the output stays open.
// Returns 0, or -2 for a null or all-ones sink.
int CloseZESendDataParam(SENDDATA_PARAM* sink);

// The SENDDATA_CALLBACK of the pipeline; user is the sink. Returns 0 or a
// negative sink code (-401, -491 to -495).
int ZESendData(const uint8_t* data, int length, void* user, int8_t pad, int stream, int8_t flush);

// Returns the number of bytes written: fwrite to output, or, for a null
// output, n when the print system accepts the request data, else 0.
int WriteSendData(const uint8_t* data, int n, FILE* output);
}
