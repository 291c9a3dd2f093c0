// The filter's own band and close functions for the printer handle that
// QVOpenPrinterFile opened on its output: the handle's pipeline runs in this
// process, so there is no spool branch. The band rules live in
// band_functions.cc; this file binds them to the handle's pipeline objects.
#include <cstdint>

#include "filter/band_functions.h"
#include "library/printing/printer_handle.h"
#include "pipeline/colour/trans_file.h"
#include "pipeline/jobdata/job_sink.h"
#include "qvr7m_image_process.h"
#include "qvr7m_printer.h"

namespace qvr::filter {
namespace {

// The pipeline objects a printer handle holds.
class HandlePipeline final : public FilterPipeline {
 public:
  explicit HandlePipeline(_PRINTER_PARAM* h) : h_(h) {}

  bool hasPipeline() const override { return isHandle(h_->imgProcess); }
  bool hasTransWriter() const override { return isHandle(h_->transFile); }

  int process(const uint8_t* rows, bool rgba, const uint32_t header[4], uint32_t firstLine) override {
    return rgba ? ZEImgProcess_RGBA(h_->imgProcess, rows, header, firstLine, 0, 0)
                : ZEImgProcess(h_->imgProcess, rows, header, firstLine, 0, 0);
  }

  int makeTransFile(const uint8_t* rows, bool rgba, const uint32_t header[4], int firstLine) override {
    // The writer reads R, G and B of each pixel, whatever the pixel size.
    const int width = static_cast<int>(header[1]);
    const int bytesPerPixel = rgba ? 4 : 3;
    return writeTransRows(static_cast<TransWriter*>(h_->transFile), rows, width, static_cast<int>(header[2]),
                          static_cast<std::size_t>(width) * bytesPerPixel, bytesPerPixel, firstLine);
  }

  int closeTransWriter() override {
    const int rc = CloseZEMakeTransFileParam(h_->transFile);
    h_->transFile = nullptr;
    return rc;
  }

  int endPage() override { return ZEEndPage(h_->imgProcess, 0); }

  int closePipeline() override {
    const int rc = CloseZEImgProcessParam(h_->imgProcess);
    h_->imgProcess = nullptr;
    return rc;
  }

  int closeSink() override {
    const int rc = CloseZESendDataParam(h_->sendData);
    h_->sendData = nullptr;
    return rc;
  }

 private:
  _PRINTER_PARAM* h_;
};

// Runs one band through the handle's pipeline and keeps the handle's next
// line. Returns 0 or a negative code.
int band(_PRINTER_PARAM* h, tagSIZE size, uint8_t* rows, bool rgba, int firstLine, bool fixWhite) noexcept {
  if (!isHandle(h)) return kBandNoHandle;
  HandlePipeline pipeline(h);
  FilterHandle view;
  view.pipeline = &pipeline;
  view.whiteInk = h->whiteInk != 0;
  view.pageWidth = static_cast<int>(h->pageWidth);
  view.pageHeight = static_cast<int>(h->pageHeight);
  view.nextLine = h->nextLine;
  if (pipeline.hasPipeline() && !rows) return kBandDoesNotFit;
  const int rc = processBand(&view, rows, rgba, size.width, size.lines, firstLine, fixWhite);
  h->nextLine = view.nextLine;
  return rc;
}

}  // namespace
}  // namespace qvr::filter

extern "C" {

int QVProcessImage(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgb, int firstLine) {
  return qvr::filter::band(handle, size, rgb, false, firstLine, false);
}

int QVProcessImage_RGBA(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, int firstLine, bool fixWhite) {
  return qvr::filter::band(handle, size, rgba, true, firstLine, fixWhite);
}

// The handle's memory stays: the program ends right after the close.
int QVClosePrinter(_PRINTER_PARAM* handle) {
  if (!qvr::isHandle(handle)) return qvr::filter::kCloseNoHandle;
  qvr::filter::HandlePipeline pipeline(handle);
  qvr::filter::FilterHandle view;
  view.pipeline = &pipeline;
  return qvr::filter::closeFilterHandle(&view);
}

}  // extern "C"
