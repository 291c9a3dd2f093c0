// Reading a PPD with libcups into the panels' option model.
#include "dialog/cups/ppd_model_reader.h"

#include <cups/ppd.h>

#include <memory>

namespace qvr::dialog {
namespace {

struct PpdCloser {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};
using PpdPtr = std::unique_ptr<ppd_file_t, PpdCloser>;

}  // namespace

std::optional<PpdModel> readPpdModel(const std::string& path) {
  PpdPtr ppd(ppdOpenFile(path.c_str()));
  if (!ppd) return std::nullopt;
  PpdModel model;
  // libcups hands out option and choice texts in UTF-8 whatever the PPD's
  // LanguageEncoding.
  for (ppd_option_t* option = ppdFirstOption(ppd.get()); option; option = ppdNextOption(ppd.get())) {
    PpdModel::Option entry;
    entry.keyword = option->keyword;
    entry.text = option->text[0] ? option->text : option->keyword;
    entry.defaultChoice = option->defchoice;
    for (int i = 0; i < option->num_choices; ++i) {
      entry.choices.push_back({option->choices[i].choice, option->choices[i].text});
    }
    model.addOption(std::move(entry));
  }
  return model;
}

}  // namespace qvr::dialog
