#include "apps/wizard/printer/printer_list.h"

#include <sys/stat.h>

#include "platform/resource_folder.h"
#include "qvr7m_printers.h"

namespace qvr::wizard {
namespace {

struct ListContext {
  PrinterList* list;
  const PrinterValue* value;
};

bool storePrinter(QVR_PRINTER_TYPE type, const char* name, void* context) {
  auto* list = static_cast<ListContext*>(context);
  if (!name) return true;
  // Assignment, not insertion: a name listed twice keeps its last value.
  (*list->list)[name] = *list->value ? (*list->value)(type) : type;
  return true;
}

}  // namespace

PrinterList QvPrinter::getList(const PrinterValue& value) {
  PrinterList list;
  ListContext context{&list, &value};
  // The walk's own result says nothing the list does not: it is not read.
  QVR_EnumPrinter(kListMask, storePrinter, &context);
  return list;
}

int QvPrinter::sendData(const std::string& name, const std::string& zep) {
  // The sender creates the print job before it reads the job file, so a
  // missing file would leave a cancelled job in the queue: look first.
  struct stat info {};
  const std::string path = platform::resourceFolder() + zep + ".zeq7";
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kMissingJobFile;
  int result = QVR_SendResource(name.c_str(), zep.c_str());
  return result < 0 ? result - 1000 : result;
}

}  // namespace qvr::wizard
