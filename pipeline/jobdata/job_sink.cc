// The job-data sink: every byte of the job data passes through ZESendData.
#include "pipeline/jobdata/job_sink.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

SENDDATA_PARAM* const kInvalid = reinterpret_cast<SENDDATA_PARAM*>(~std::uintptr_t{0});

bool validSink(const SENDDATA_PARAM* sink) {
  return sink != nullptr && sink != kInvalid;
}

// Pads after a command with pad set so that the next command starts on a
// multiple of 4; the counter is shared, so every command must be completed
// before another one starts. Returns false when the zero bytes were not written.
bool padStream(SENDDATA_PARAM* sink, int length, int8_t pad, FILE* side) {
  static const uint8_t kZeros[4] = {0, 0, 0, 0};
  sink->padCounter =
      static_cast<int32_t>((static_cast<uint32_t>(sink->padCounter) + static_cast<uint32_t>(length)) % 4u);
  if (!pad || sink->padCounter == 0) return true;
  const int fill = 4 - sink->padCounter;
  sink->padCounter = 0;
  if (side != nullptr) return std::fwrite(kZeros, 1, static_cast<size_t>(fill), side) == static_cast<size_t>(fill);
  return WriteSendData(kZeros, fill, sink->output) == fill;
}

// Appends side stream `stream` to the output and closes its file. Returns 0
// or a negative sink code; on failure the file stays open for the close.
int appendSideStream(SENDDATA_PARAM* sink, int stream) {
  if (stream < 1 || stream > 4 || sink->sideFiles[stream - 1] == nullptr) return qvr::sink::kNoSideStreamToAppend;
  FILE* side = sink->sideFiles[stream - 1];
  // Buffered bytes that never reached the file would leave the layer short.
  if (std::fflush(side) != 0 || std::fseek(side, 0, SEEK_SET) != 0) return qvr::sink::kSideReadFailed;
  uint8_t block[2048];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, side);
    if (std::ferror(side)) return qvr::sink::kSideReadFailed;
    if (got > 0 && WriteSendData(block, static_cast<int>(got), sink->output) != static_cast<int>(got))
      return qvr::sink::kAppendWriteFailed;
    if (got < sizeof block) break;
  }
  std::fclose(side);
  sink->sideFiles[stream - 1] = nullptr;
  return 0;
}

}  // namespace

namespace qvr::sink {

FILE* openAnonymousFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  path += "qvr7m-side-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  unlink(path.c_str());
  FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace qvr::sink

extern "C" {

SENDDATA_PARAM* OpenSendDataParam(FILE* output) {
  try {
    auto* sink = new SENDDATA_PARAM{};
    sink->output = output;
    for (FILE*& side : sink->sideFiles) {
      side = qvr::sink::openAnonymousFile();
      if (side == nullptr) {
        CloseZESendDataParam(sink);
        return kInvalid;
      }
    }
    return sink;
  } catch (...) {
    return kInvalid;
  }
}

int CloseZESendDataParam(SENDDATA_PARAM* sink) {
  if (!validSink(sink)) return qvr::sink::kInvalidSink;
  for (FILE*& side : sink->sideFiles) {
    if (side != nullptr) std::fclose(side);
    side = nullptr;
  }
  delete sink;
  return 0;
}

int ZESendData(const uint8_t* data, int length, void* user, int8_t pad, int stream, int8_t flush) {
  auto* sink = static_cast<SENDDATA_PARAM*>(user);
  if (!validSink(sink)) return qvr::sink::kInvalidSink;
  if (flush) return appendSideStream(sink, stream);
  if (length < 0 || (length > 0 && data == nullptr))
    return stream == 0 ? qvr::sink::kOutputWriteFailed : qvr::sink::kSideWriteFailed;
  if (stream == 0) {
    if (length > 0 && WriteSendData(data, length, sink->output) != length) return qvr::sink::kOutputWriteFailed;
    return padStream(sink, length, pad, nullptr) ? 0 : qvr::sink::kOutputWriteFailed;
  }
  if (stream < 1 || stream > 4 || sink->sideFiles[stream - 1] == nullptr) return qvr::sink::kNoSideStream;
  FILE* side = sink->sideFiles[stream - 1];
  if (length > 0 && std::fwrite(data, 1, static_cast<size_t>(length), side) != static_cast<size_t>(length))
    return qvr::sink::kSideWriteFailed;
  return padStream(sink, length, pad, side) ? 0 : qvr::sink::kSideWriteFailed;
}

int WriteSendData(const uint8_t* data, int n, FILE* output) {
  if (n <= 0) return 0;
  if (output == nullptr) {
    const http_status_t status =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    return status == HTTP_STATUS_CONTINUE ? n : 0;
  }
  return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(n), output));
}
}
