// The filter's own band and close functions around the image pipeline: the
// library's contract for a handle whose pipeline runs in this process, with
// no spool branch. The pipeline calls sit behind FilterPipeline so that the
// band rules are the same whichever pipeline object is underneath.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvr::filter {

// Codes of the band and close functions.
inline constexpr int kBandNoHandle = -1601;
inline constexpr int kBandNoPipeline = -1602;
inline constexpr int kBandDoesNotFit = -1603;
inline constexpr int kBandException = -1604;
inline constexpr int kCloseNoHandle = -1502;

// The pipeline objects of one printer handle.
class FilterPipeline {
 public:
  virtual ~FilterPipeline() = default;
  // Whether an image-process handle and a trans-file writer exist.
  virtual bool hasPipeline() const = 0;
  virtual bool hasTransWriter() const = 0;
  // Return 0 or a negative code. header: 0, width, lines, 1 plane | 24 bits
  // per pixel << 16. rows null: blank lines.
  virtual int process(const uint8_t* rows, bool rgba, const uint32_t header[4], uint32_t firstLine) = 0;
  virtual int makeTransFile(const uint8_t* rows, bool rgba, const uint32_t header[4], int firstLine) = 0;
  virtual int closeTransWriter() = 0;
  virtual int endPage() = 0;
  virtual int closePipeline() = 0;
  virtual int closeSink() = 0;
};

struct FilterHandle {
  FilterPipeline* pipeline = nullptr;
  bool whiteInk = false;  // ink mode other than colour only
  int pageWidth = 0;
  int pageHeight = 0;
  uint32_t nextLine = 0;  // first page line not yet handed to the pipeline
};

// Hands one band (RGB, or RGBA when rgba) to the handle's pipeline. RGBA rows
// are prepared in the caller's buffer (white fix or compositing on white).
// Returns 0 or a negative code (-1603 also for a band that starts above the
// next expected line); failures close nothing.
int processBand(FilterHandle* handle, uint8_t* rows, bool rgba, int width, int lines, int firstLine,
                bool fixWhite) noexcept;

// Ends the page and the job: trans writer, page end, pipeline, sink, in that
// order, all of them. Returns the last negative code, else 0.
int closeFilterHandle(FilterHandle* handle) noexcept;

// Composites RGBA pixels on white (colour-only jobs): c := 255 -
// floor((255 - c) * a / 255), a := 255.
void compositeOnWhite(uint8_t* rgba, std::size_t pixels);
// Turns pure white into 254 (white-ink jobs that ask for it); alpha kept.
void fixPureWhite(uint8_t* rgba, std::size_t pixels);

}  // namespace qvr::filter
