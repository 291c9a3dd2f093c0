// The page benchmark: a synthetic photo-like page through the exported
// functions (open, bands, page end, close), reporting output dot positions
// per CPU-second, wall time and peak memory.
// QVR7M_BENCH_KERNEL=avx2 or scalar picks the error-diffusion kernels;
// QVR7M_BENCH_HALFTONE=N halftones by dispatcher type N instead of the one
// the resources choose (2, 3 and 5 are the halftone-file diffusions).
// Allocations are counted on every thread by the replaced malloc, calloc,
// realloc, aligned allocations and operator new below: those of the first
// band call and those from its return to the page end, which should be none;
// minor page faults of the first band and of the whole job beside them.
// QVR7M_BENCH_ALLOC_TRACE=1 prints a stack for every allocation after the
// first band.
//
//   page_throughput [pageSize=1] [bandRows=600] [antiBlur=0] [rows=page height]
#include <execinfo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "bench/synthetic_page.h"
#include "pipeline/halftone/error_diffusion_variable.h"
#include "pipeline/options/resource_selection.h"
#include "qvr7m_image_process.h"

// glibc's own allocator entries; the replacements below count and forward.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> tracing{false};
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> allocatedBytes{0};
thread_local bool inTrace = false;

void noteAllocation(size_t bytes) {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  allocatedBytes.fetch_add(bytes, std::memory_order_relaxed);
  if (tracing.load(std::memory_order_relaxed) && !inTrace) {
    inTrace = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    char head[64];
    const int len = std::snprintf(head, sizeof head, "allocation of %zu bytes:\n", bytes);
    if (len > 0) (void)!write(2, head, static_cast<size_t>(len));
    backtrace_symbols_fd(frames, n, 2);
    inTrace = false;
  }
}

void* countedAligned(size_t alignment, size_t bytes) {
  void* p = __libc_memalign(alignment, bytes);
  if (p) noteAllocation(bytes);
  return p;
}

}  // namespace

extern "C" {
void* malloc(size_t bytes) {
  void* p = __libc_malloc(bytes);
  if (p) noteAllocation(bytes);
  return p;
}
void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  if (p) noteAllocation(count * size);
  return p;
}
void* realloc(void* old, size_t bytes) {
  void* p = __libc_realloc(old, bytes);
  if (p) noteAllocation(bytes);
  return p;
}
void* memalign(size_t alignment, size_t bytes) {
  return countedAligned(alignment, bytes);
}
void* aligned_alloc(size_t alignment, size_t bytes) {
  return countedAligned(alignment, bytes);
}
int posix_memalign(void** out, size_t alignment, size_t bytes) {
  void* p = countedAligned(alignment, bytes);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {

void* countedNew(size_t bytes) {
  void* p = __libc_malloc(bytes > 0 ? bytes : 1);
  if (!p) throw std::bad_alloc();
  noteAllocation(bytes);
  return p;
}

void* countedNew(size_t bytes, std::align_val_t alignment) {
  void* p = __libc_memalign(static_cast<size_t>(alignment), bytes > 0 ? bytes : 1);
  if (!p) throw std::bad_alloc();
  noteAllocation(bytes);
  return p;
}

}  // namespace

void* operator new(size_t bytes) {
  return countedNew(bytes);
}
void* operator new[](size_t bytes) {
  return countedNew(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  void* p = __libc_malloc(bytes > 0 ? bytes : 1);
  if (p) noteAllocation(bytes);
  return p;
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  void* p = __libc_malloc(bytes > 0 ? bytes : 1);
  if (p) noteAllocation(bytes);
  return p;
}
void* operator new(size_t bytes, std::align_val_t alignment) {
  return countedNew(bytes, alignment);
}
void* operator new[](size_t bytes, std::align_val_t alignment) {
  return countedNew(bytes, alignment);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // QVR7M_BENCH_KERNEL=avx2 halftones on the AVX2 kernels instead of the
  // default ones, for side-by-side figures from one build.
  if (const char* kernel = std::getenv("QVR7M_BENCH_KERNEL")) {
    const bool avx2 = std::string_view(kernel) == "avx2";
    if (!qvr::useErrdiffKernel(avx2 ? qvr::ErrdiffKernel::Avx2 : qvr::ErrdiffKernel::Scalar)) {
      std::fprintf(stderr, "no AVX2 kernel on this processor\n");
      return 1;
    }
  }
  const int pageSize = argc > 1 ? std::atoi(argv[1]) : 1;
  const int bandRows = argc > 2 ? std::atoi(argv[2]) : 600;
  const int antiBlur = argc > 3 ? std::atoi(argv[3]) : 0;
  qvr::bench::useGeneratedDriverFolder();
  _QVR7M_OPTION o = qvr::bench::benchOptions(pageSize, antiBlur);
  const int check = QVR7m_CheckOption(1, o);
  if (check != 0) {
    std::fprintf(stderr, "options rejected: %d\n", check);
    return 1;
  }
  QVR7m_ModifyOption(&o);
  const PRINT_INFO print = QVR7m_OptionToPrintInfo(o);
  OUTPUT_INFO output = QVR7m_OptionToOutputInfo(0, o);
  if (const char* halftone = std::getenv("QVR7M_BENCH_HALFTONE")) {
    // The resources first, as the open would pick them, then the type.
    PRINT_INFO picked = print;
    if (ZEAutoSetting(&output, &picked) < 0) {
      std::fprintf(stderr, "no resources for the page\n");
      return 1;
    }
    output.autoSetting = 0;
    output.binarization = static_cast<BINARIZATION_TYPE>(std::atoi(halftone));
  }
  const int width = print.platenWidth;
  const int height = argc > 4 ? std::atoi(argv[4]) : print.platenHeight;
  if (bandRows < 1 || height < 1) return 1;

  // The pixel buffer is made and touched before the job, so the job's faults
  // are the pipeline's own.
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(bandRows < height ? bandRows : height) * 3);
  uint64_t bytes = 0;
  {
    // The first stack walk loads what it needs; later ones do not allocate.
    void* frames[4];
    backtrace(frames, 4);
  }
  const char* trace = std::getenv("QVR7M_BENCH_ALLOC_TRACE");
  const bool traceLater = trace && *trace && std::string_view(trace) != "0";
  uint64_t firstBandAllocations = 0, firstBandBytes = 0;
  long firstBandFaults = 0;
  const long jobFaults0 = minorFaults();
  const double cpu0 = cpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  int32_t err = 0;
  _IMG_PROCESS_PARAM* h = OpenZEImgProcessParam(width, print, output, &bytes, qvr::bench::countingSink, &err);
  if (err != 0) {
    std::fprintf(stderr, "open failed: %d\n", err);
    return 1;
  }
  double makeCpu = 0;
  for (int y = 0; y < height; y += bandRows) {
    const int rows = bandRows < height - y ? bandRows : height - y;
    const double m0 = cpuSeconds();
    qvr::bench::photoRows(width, height, y, rows, rgb);
    makeCpu += cpuSeconds() - m0;
    const uint32_t header[4] = {0, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), 0};
    const bool first = y == 0;
    const long faults0 = first ? minorFaults() : 0;
    if (first) counting = true;
    const int r = ZEImgProcess(h, rgb.data(), header, static_cast<uint32_t>(y), 0, 0);
    if (first) {
      // From here to the page end every allocation on any thread is counted
      // as a later one.
      firstBandFaults = minorFaults() - faults0;
      counting = false;
      firstBandAllocations = allocations.exchange(0);
      firstBandBytes = allocatedBytes.exchange(0);
      tracing = traceLater;
      counting = true;
    }
    if (r != 0) {
      std::fprintf(stderr, "band at %d failed: %d\n", y, r);
      return 1;
    }
  }
  counting = false;
  tracing = false;
  const uint64_t laterAllocations = allocations.load();
  const uint64_t laterBytes = allocatedBytes.load();
  const int end = ZEEndPage(h, 0);
  const int close = CloseZEImgProcessParam(h);
  const long jobFaults = minorFaults() - jobFaults0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double cpu = cpuSeconds() - cpu0 - makeCpu;
  // 1200 x 1200 output positions per square inch of the 600-dpi page.
  const double positions = 4.0 * width * static_cast<double>(height);
  std::printf("page %dx%d px (size %d), bands of %d rows, highlight 5, choke 2, mask 3, anti-blur %d\n", width, height,
              pageSize, bandRows, antiBlur);
  std::printf("end %d close %d, job bytes %llu\n", end, close, static_cast<unsigned long long>(bytes));
  std::printf("output positions %.0f\n", positions);
  std::printf("CPU seconds %.2f (pipeline only), wall seconds %.2f\n", cpu, wall);
  std::printf("positions per CPU-second %.2f million\n", positions / cpu / 1e6);
  std::printf("peak memory %.1f MB\n", peakKilobytes() / 1024.0);
  std::printf("first band: %llu allocations, %llu bytes, %ld minor faults\n",
              static_cast<unsigned long long>(firstBandAllocations), static_cast<unsigned long long>(firstBandBytes),
              firstBandFaults);
  std::printf("later bands to page end: %llu allocations, %llu bytes\n",
              static_cast<unsigned long long>(laterAllocations), static_cast<unsigned long long>(laterBytes));
  std::printf("job minor faults %ld (open to close)\n", jobFaults);
  return end == 0 && close == 0 ? 0 : 1;
}
