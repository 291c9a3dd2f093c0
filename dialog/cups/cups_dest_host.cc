// A CUPS destination as the panels' host.
#include "dialog/cups/cups_dest_host.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cupsopts/filter_options.h"
#include "dialog/core/mirror_keys.h"
#include "dialog/cups/ppd_model_reader.h"
#include "library/printing/job_sending.h"
#include "qvr7m_option.h"

namespace qvr::dialog {
namespace {

// Carries the element count cupsFreeDests needs; save updates it when cupsAddDest grows the array.
struct DestsDeleter {
  int count;
  void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

// Every job of the platform's print dialog carries this setting; the filter
// prints nothing without it.
constexpr const char* kSidesImaged = "com.apple.print.PrintSettings.PMTotalSidesImaged..n.";

// True when name starts with the mirror-key prefix; such options are kept apart as print settings.
bool isMirrorKey(const std::string& name) {
  return name.compare(0, kMirrorKeyPrefix.size(), kMirrorKeyPrefix) == 0;
}

}  // namespace

std::unique_ptr<CupsDestHost> CupsDestHost::open(const std::string& queue, std::string* error) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
  if (!dest) {
    *error = "The print queue \"" + queue + "\" is not known to the print system: " + cupsLastErrorString();
    return nullptr;
  }
  std::unique_ptr<CupsDestHost> host(new CupsDestHost());
  host->queue_ = queue;
  // The destination's options are split: mirror keys go to settings_, the rest to options_;
  // options() joins them again.
  for (int i = 0; i < dest->num_options; ++i) {
    const std::string name = dest->options[i].name;
    if (isMirrorKey(name)) {
      host->settings_[name] = dest->options[i].value;
    } else {
      host->options_[name] = dest->options[i].value;
    }
  }
  // The names and values were copied into the maps, so the destination can be freed here.
  cupsFreeDests(1, dest);

  // cupsGetPPD2 returns the name of a temporary copy of the PPD, which is removed right after
  // reading, whether or not reading worked.
  const char* fetched = cupsGetPPD2(CUPS_HTTP_DEFAULT, queue.c_str());
  if (!fetched) {
    *error = "The PPD of the print queue \"" + queue + "\" cannot be fetched: " + cupsLastErrorString();
    return nullptr;
  }
  const std::string ppdPath = fetched;
  std::optional<PpdModel> ppd = readPpdModel(ppdPath);
  ::unlink(ppdPath.c_str());
  if (!ppd) {
    *error = "The PPD of the print queue \"" + queue + "\" cannot be read.";
    return nullptr;
  }
  host->ppd_ = std::move(*ppd);
  // Marks each of the destination's options on the model, so its marked choices start from what
  // the user saved rather than from the PPD defaults.
  for (const auto& [name, value] : host->options_) host->ppd_.mark(name, value);
  return host;
}

void CupsDestHost::willChangePPDOptionKeyValue(const std::string& key, const std::string& choice) {
  options_[key] = choice;
  ppd_.mark(key, choice);
}

std::optional<std::string> CupsDestHost::pageFormatPaperName() const {
  // The destination's own PageSize comes first, then the PPD default; nullopt only when the PPD
  // has no PageSize option either.
  if (const auto it = options_.find("PageSize"); it != options_.end()) return it->second;
  if (const PpdModel::Option* pageSize = ppd_.find("PageSize")) return pageSize->defaultChoice;
  return std::nullopt;
}

void CupsDestHost::setPaperName(const std::string& name) {
  willChangePPDOptionKeyValue("PageSize", name);
}

std::map<std::string, std::string> CupsDestHost::options() const {
  std::map<std::string, std::string> all = options_;
  // A print setting replaces an option of the same name.
  for (const auto& [name, value] : settings_) all[name] = value;
  return all;
}

std::optional<std::string> CupsDestHost::save() const {
  // libcups writes ~/.cups/lpoptions but does not make the folder.
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(home) / ".cups";
    // create_directory is true only for a newly made folder, so an existing one keeps its
    // permissions; errors are ignored here, leaving cupsSetDests2 to report a folder that cannot
    // be written.
    if (std::filesystem::create_directory(folder, ignored)) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    }
  }
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // owner frees the whole array on every return below.
  std::unique_ptr<cups_dest_t, DestsDeleter> owner(dests, DestsDeleter{count});
  int total = count;
  cups_dest_t* dest = cupsGetDest(queue_.c_str(), nullptr, total, dests);
  if (!dest) {
    // cupsAddDest may move the array, so the old pointer is released without freeing, owner takes
    // the new one with its new count, and the destination is looked up again in the new array.
    total = cupsAddDest(queue_.c_str(), nullptr, total, &dests);
    owner.release();
    owner.reset(dests);
    owner.get_deleter().count = total;
    dest = cupsGetDest(queue_.c_str(), nullptr, total, dests);
  }
  if (!dest) return std::string("The print queue \"") + queue_ + "\" cannot be added to the saved settings.";
  // Only this destination's options change; other queues, instances and the
  // default destination are written back as they were.
  cupsFreeOptions(dest->num_options, dest->options);
  dest->num_options = 0;
  dest->options = nullptr;
  for (const auto& [name, value] : options()) {
    dest->num_options = cupsAddOption(name.c_str(), value.c_str(), dest->num_options, &dest->options);
  }
  // errno is cleared so a nonzero value after a failure comes from this call; otherwise the
  // libcups error text is used.
  errno = 0;
  if (cupsSetDests2(CUPS_HTTP_DEFAULT, total, dests) != 0) {
    const int reason = errno;
    return std::string("The settings cannot be saved in ~/.cups/lpoptions: ") +
           (reason ? std::strerror(reason) : cupsLastErrorString());
  }
  return std::nullopt;
}

int CupsDestHost::checkOptions() const {
  // The options as the filter would get them, each value quoted, with the
  // PPD's defaults for the keys the destination does not set.
  std::map<std::string, std::string> all = options();
  // emplace leaves keys already present alone, so the destination's values win over the PPD's
  // defaults.
  for (const PpdModel::Option& option : ppd_.options()) all.emplace(option.keyword, option.defaultChoice);
  std::string text;
  for (const auto& [name, value] : all) {
    // Each pair becomes name='value' and a space, with quotes and backslashes escaped: a value
    // it's is written as name='it\'s'.
    text += name + "='";
    for (char c : value) {
      if (c == '\'' || c == '\\') text += '\\';
      text += c;
    }
    text += "' ";
  }
  filter::OptionLookup lookup(text.c_str(), nullptr);
  _QVR7M_OPTION record{};
  filter::fillOptionRecord(lookup, "", "1", &record);
  return QVR7m_CheckOption(0, record);
}

int CupsDestHost::printFile(const std::string& path, std::string* error) const {
  cups_option_t* list = nullptr;
  int count = 0;
  for (const auto& [name, value] : options()) count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
  // The sides-imaged setting goes only into this job's list, never into the saved options.
  count = cupsAddOption(kSidesImaged, "1", count, &list);
  const std::string title = qvr::validUtf8(std::filesystem::path(path).filename().string());
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue_.c_str(), path.c_str(), title.c_str(), count, list);
  cupsFreeOptions(count, list);
  if (job <= 0) *error = cupsLastErrorString();
  // Any job id not above 0 is reported as 0.
  return job > 0 ? job : 0;
}

}  // namespace qvr::dialog
