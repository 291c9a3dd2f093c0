// The panels' host over one CUPS destination: its options (lpoptions
// merged) are the job's PPD choices and print settings; saving writes them
// back as the user's defaults for the queue, printing sends files with them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog/cups/settings_host.h"

namespace qvr::dialog {

class CupsDestHost : public SettingsHost {
 public:
  // Returns the host of the destination named queue, or null with a message
  // in *error when the scheduler does not know it or its PPD cannot be had.
  static std::unique_ptr<CupsDestHost> open(const std::string& queue, std::string* error);

  const PpdModel* ppdFile() const override { return &ppd_; }
  // Sets the destination's option verbatim: values that are no choice of
  // the PPD (a colour, a "%f" white enhance) are kept as they are.
  void willChangePPDOptionKeyValue(const std::string& key, const std::string& choice) override;
  PrintSettings* printSettings() override { return &settings_; }
  std::optional<std::string> pageFormatPaperName() const override;
  std::string printerIdentifier() const override { return queue_; }

  // Sets the page format's paper (the destination's "PageSize").
  void setPaperName(const std::string& name) override;
  // Returns every option the destination carries now, print settings
  // included, by name.
  std::map<std::string, std::string> options() const;

  // Writes the options as the user's defaults of the queue (lpoptions),
  // keeping every other destination and instance. Returns an error text, or
  // nothing on success.
  std::optional<std::string> save() const override;
  // Returns what the filter's option check says of the options as a job
  // would carry them: 0, or the check's negative code.
  int checkOptions() const override;
  // Prints one file as one job with the options. Returns the job id (> 0),
  // or 0 with the scheduler's words in *error.
  int printFile(const std::string& path, std::string* error) const override;

 private:
  CupsDestHost() = default;
  std::string queue_;
  std::map<std::string, std::string> options_;
  PrintSettings settings_;
  PpdModel ppd_;
};

}  // namespace qvr::dialog
