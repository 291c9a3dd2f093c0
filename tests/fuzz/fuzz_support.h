// What every fuzz target shares (included by exactly one source of each
// target): a private temporary folder that the driver and cache folders and
// TMPDIR point into, input files written there, a bound on single
// allocations, and a loud stop when a reader breaks its contract (libFuzzer
// keeps the input that did it).
#pragma once

#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace qvr::fuzz {

// Stops the run with a message: a crash for libFuzzer. The message goes
// through the sanitizers' report channel, which stays open when libFuzzer
// closes the target's standard error.
[[noreturn]] inline void fail(const char* format, ...) {
  char message[512] = "fuzz contract broken: ";
  const std::size_t prefix = std::strlen(message);
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(message + prefix, sizeof message - prefix, format, args);
  va_end(args);
  __sanitizer_print_stack_trace();
  __sanitizer_report_error_summary(message);
  std::abort();
}

// Fails unless code is one of the reader's documented codes.
inline void expectCode(const char* reader, long code, std::initializer_list<long> documented) {
  for (long c : documented) {
    if (c == code) return;
  }
  fail("%s returned %ld, not one of its documented codes", reader, code);
}

// The process's own folder "<TMPDIR or /tmp>/qvr7m-fuzz-XXXXXX", made at
// first use; the driver folder, the cache folder and TMPDIR point into it so
// that whatever a reader would write lands there. Removed at exit.
inline const std::string& workFolder() {
  // Never destroyed: the exit handler that removes the folder needs it.
  static const std::string& folder = *new std::string([] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qvr7m-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a work folder under %s", pattern.c_str());
    std::string path = pattern + "/";
    ::setenv("QVR7M_DRIVER_DIR", path.c_str(), 1);
    ::setenv("QVR7M_CACHE_DIR", path.c_str(), 1);
    ::setenv("TMPDIR", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(workFolder(), ignored);
    });
    return path;
  }());
  return folder;
}

// Writes size bytes to name in the work folder and returns its path.
inline std::string writeInput(const std::string& name, const uint8_t* data, std::size_t size) {
  const std::string path = workFolder() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) fail("cannot write %s", path.c_str());
  if (size > 0 && std::fwrite(data, 1, size, f) != size) fail("short write to %s", path.c_str());
  std::fclose(f);
  return path;
}

// An anonymous in-memory file holding the bytes, for readers that take a
// descriptor; the caller closes it.
inline int memoryFile(const uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("qvr7m-fuzz", MFD_CLOEXEC);
  if (fd < 0) fail("memfd_create failed");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) fail("write to the memory file failed");
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

// Fails at the first allocation above a limit while a watch is open, with
// the allocation's stack: readers size their buffers from the input or from
// their documented caps, never from a number the input merely claims.
class AllocationWatch {
 public:
  // limit: the largest allocation the reader may make for this input.
  explicit AllocationWatch(std::size_t limit) {
    installHooks();
    limitValue().store(limit, std::memory_order_relaxed);
    armed().store(true, std::memory_order_relaxed);
  }
  ~AllocationWatch() { armed().store(false, std::memory_order_relaxed); }
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

 private:
  static std::atomic<std::size_t>& limitValue() {
    static std::atomic<std::size_t> value{0};
    return value;
  }
  static std::atomic<bool>& armed() {
    static std::atomic<bool> value{false};
    return value;
  }
  static void onMalloc(const volatile void*, std::size_t size) {
    if (!armed().load(std::memory_order_relaxed) || size <= limitValue().load(std::memory_order_relaxed)) return;
    armed().store(false, std::memory_order_relaxed);
    fail("an allocation of %zu bytes; the bound for this input is %zu", size,
         limitValue().load(std::memory_order_relaxed));
  }
  static void onFree(const volatile void*) {}
  static void installHooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!installed) fail("cannot install the allocation hooks");
  }
};

// Splits off the first byte as a selector; the rest is the reader's input.
struct Selected {
  uint8_t selector;
  const uint8_t* data;
  std::size_t size;
};
inline Selected select(const uint8_t* data, std::size_t size) {
  if (size == 0) return {0, data, 0};
  return {data[0], data + 1, size - 1};
}

}  // namespace qvr::fuzz

// Before the first input: the work folder exists and the folder overrides
// point into it, whichever reader runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvr::fuzz::workFolder();
  return 0;
}
