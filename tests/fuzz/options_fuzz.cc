// libFuzzer target: the filter's job options. The input is the title, the
// copies argument and the option text (argv[5], what any user sets with
// lp -o), separated by NUL bytes; its first byte picks whether the queue's
// PPD stands behind the options. A record the option check accepts goes on
// through the normalisation and the parameter builders, as a job's does.
#include <cstdint>
#include <cstring>
#include <string>

#include "cupsopts/filter_options.h"
#include "filter/spool_reader.h"
#include "qvr7m_option.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Cuts the next NUL-terminated piece off the input (the rest when no NUL).
std::string piece(const uint8_t*& data, std::size_t& size) {
  const void* nul = std::memchr(data, 0, size);
  const std::size_t length = nul != nullptr ? static_cast<const uint8_t*>(nul) - data : size;
  std::string text(reinterpret_cast<const char*>(data), length);
  const std::size_t used = nul != nullptr ? length + 1 : length;
  data += used;
  size -= used;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  const qvr::fuzz::Selected in = qvr::fuzz::select(input, inputSize);
  const uint8_t* data = in.data;
  std::size_t size = in.size;
  const std::string title = piece(data, size);
  const std::string copies = piece(data, size);
  const std::string text = piece(data, size);

  // The PPD is the project's own; the options are what is fuzzed.
  const char* ppdPath = std::getenv("QVR7M_FUZZ_PPD");
  qvr::filter::PpdPtr ppd = (in.selector & 1) != 0 && ppdPath != nullptr ? qvr::filter::openPpd(ppdPath) : nullptr;

  qvr::fuzz::AllocationWatch watch(16 * inputSize + (std::size_t{1} << 16));
  qvr::filter::OptionLookup options(text.c_str(), std::move(ppd));
  _QVR7M_OPTION record;
  std::memset(&record, 0, sizeof record);
  qvr::filter::fillOptionRecord(options, title.c_str(), copies.c_str(), &record);
  if (record.copies > 999) qvr::fuzz::fail("copies %u above 999", static_cast<unsigned>(record.copies));
  if (strnlen(record.jobName, sizeof record.jobName) > title.size()) qvr::fuzz::fail("job name longer than the title");

  const int check = QVR7m_CheckOption(0, record);
  if (check != 0 && (check < -1150 || check > -1101)) qvr::fuzz::fail("QVR7m_CheckOption returned %d", check);
  if (check == 0) {
    QVR7m_ModifyOption(&record);
    const PRINT_INFO print = QVR7m_OptionToPrintInfo(record);
    const OUTPUT_INFO output = QVR7m_OptionToOutputInfo(1, record);
    (void)print;
    (void)output;
  }

  // The spool file a library job names lies in the cache folder, nowhere else.
  std::string jobId;
  if (options.get("ZeJobID", &jobId)) {
    const std::string folder = qvr::fuzz::workFolder();
    const std::string path = qvr::filter::spoolFilePath(folder, jobId.c_str());
    if (!path.empty() && (path.compare(0, folder.size(), folder) != 0 ||
                          path.find('/', folder.size()) != std::string::npos || !path.ends_with(".tmp")))
      qvr::fuzz::fail("spool file path %s outside %s", path.c_str(), folder.c_str());
  }
  return 0;
}
