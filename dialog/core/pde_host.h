// What the panels need of the print dialog that hosts them: the queue's PPD
// options, the job's choices and print settings, the paper and the printer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::dialog {

// A queue's PPD as the panels see it: per option its text (UTF-8), its
// choices in PPD order, its default and the job's marked choice.
class PpdModel {
 public:
  struct Choice {
    std::string keyword;
    std::string text;
  };
  struct Option {
    std::string keyword;
    std::string text;
    std::vector<Choice> choices;
    std::string defaultChoice;
    // The job's choice: a keyword of the option, or any text a host stores.
    std::optional<std::string> marked;
  };

  // Adds an option (a later one of the same keyword replaces it).
  void addOption(Option option);
  // Returns the option of that keyword, null when the PPD lacks it.
  const Option* find(std::string_view keyword) const;
  // Marks value as the job's choice of the option; false when there is none.
  bool mark(std::string_view keyword, std::string value);
  const std::vector<Option>& options() const { return options_; }

 private:
  std::vector<Option> options_;
};

// The job's print settings: text keys to text values.
using PrintSettings = std::map<std::string, std::string, std::less<>>;

// The print dialog's callback object.
class PdeHost {
 public:
  virtual ~PdeHost() = default;
  // Whether the host answers willChangePPDOptionKeyValue; panels of a host
  // that does not are left out.
  virtual bool answersWillChangePPDOptionKeyValue() const { return true; }
  // Returns the queue's PPD, null when there is none.
  virtual const PpdModel* ppdFile() const = 0;
  // Sets the job's choice of a PPD option; the PPD's marked choice shows it
  // at once.
  virtual void willChangePPDOptionKeyValue(const std::string& key, const std::string& choice) = 0;
  // Returns the job's print settings, null when the host has none.
  virtual PrintSettings* printSettings() { return nullptr; }
  // Returns the PPD paper name of the page format's paper, if any.
  virtual std::optional<std::string> pageFormatPaperName() const = 0;
  // Returns the printer's identifier (the queue name).
  virtual std::string printerIdentifier() const = 0;
};

}  // namespace qvr::dialog
