// The job sink of the job sender: a raw print job on a queue, or a new job
// file in the cache folder of the model's job-file viewer for file-output
// queues; and the resource files sent as test prints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvr {

// Sink codes.
inline constexpr int kSendOk = 0;
inline constexpr int kSendCannotRead = -1;
inline constexpr int kSendCannotCreate = -2;
inline constexpr int kSendRefused = -6;
inline constexpr int kSendShortWrite = -7;
inline constexpr int kSendNoTarget = -99;

class CSendPrn {
 public:
  CSendPrn();
  // Drops a sink that is still open (as Abort): only Close delivers a job.
  ~CSendPrn();
  CSendPrn(const CSendPrn&) = delete;
  CSendPrn& operator=(const CSendPrn&) = delete;

  // Returns 0 with the sink open, -2 when the job or job file cannot be
  // created, -99 for a file-output queue without target model or viewer.
  int Open(const char* name, const char* title);
  // Returns 0, -6 when the print system refuses the bytes, -7 when the job
  // file takes fewer bytes.
  int Write(const void* bytes, uint32_t count);
  // Delivers what was written (document finished, or job file closed and set
  // to 0777 for the viewer); always 0, and a no-op on a closed sink.
  int Close();
  // Drops what was written: the print job is cancelled, the job file closed
  // and removed. A no-op on a closed sink.
  void Abort();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class CResFile {
 public:
  // Returns 0 with the resource "<name>.zeq7" of the resource folder loaded
  // whole, -1 when it is missing, unreadable or the name is not a plain file
  // name.
  int Open(const char* name);
  std::size_t Size() const { return data_.size(); }
  // Returns the bytes copied from the read position: fewer at the end, 0 after.
  uint32_t Read(void* buffer, uint32_t maximum);
  void Close() {}

 private:
  std::vector<uint8_t> data_;
  std::size_t position_ = 0;
};

}  // namespace qvr
