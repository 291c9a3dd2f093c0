// The synthetic page through the pipeline into a job file.
#include "bench/synthetic_job.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/synthetic_page.h"
#include "pipeline/jobdata/job_sink.h"
#include "qvr7m_image_process.h"

namespace qvr::bench {

// Builds the benchmark options with the given ink mode, opens the pipeline on a job-file sink,
// feeds the page in bands of 600 rows, ends the page, then closes the pipeline, the sink and the
// file in that order.
int writeSyntheticJob(const std::string& path, int pageSize, int inkMode) {
  useGeneratedDriverFolder();
  _QVR7M_OPTION o = benchOptions(pageSize, 0);
  o.inkMode = static_cast<uint8_t>(inkMode);
  if (const int check = QVR7m_CheckOption(1, o); check != 0) return check;
  QVR7m_ModifyOption(&o);
  const PRINT_INFO print = QVR7m_OptionToPrintInfo(o);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return -1;
  SENDDATA_PARAM* sink = OpenSendDataParam(out);
  int32_t err = 0;
  _IMG_PROCESS_PARAM* h =
      OpenZEImgProcessParam(print.platenWidth, print, QVR7m_OptionToOutputInfo(1, o), sink, ZESendData, &err);
  std::vector<uint8_t> rgb;
  // The loop stops at the first band that returns nonzero, and ZEEndPage runs only when every band
  // succeeded.
  for (int y = 0; err == 0 && y < print.platenHeight; y += 600) {
    const int rows = std::min(600, print.platenHeight - y);
    photoRows(print.platenWidth, print.platenHeight, y, rows, rgb);
    const uint32_t header[4] = {0, static_cast<uint32_t>(print.platenWidth), static_cast<uint32_t>(rows), 0};
    err = ZEImgProcess(h, rgb.data(), header, static_cast<uint32_t>(y), 0, 0);
  }
  if (err == 0) err = ZEEndPage(h, 0);
  const int closed = CloseZEImgProcessParam(h);
  CloseZESendDataParam(sink);
  std::fclose(out);
  // A band or page-end error wins over the close result; with err 0 and closed 3 the result is 3.
  return err != 0 ? err : closed;
}

}  // namespace qvr::bench
