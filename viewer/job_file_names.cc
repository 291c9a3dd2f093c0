/*
 * Sorts paths by the lower-cased extension of their last component: lowerExtension takes it out,
 * areJobFiles checks a whole list against the five openable types, and isCacheJobName against the
 * two cache types.
 */
#include "viewer/job_file_names.h"

#include <algorithm>
#include <cctype>

namespace qvr::viewer {

std::string lowerExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "/a.b/c" gives "", and so does "x.";
  // ".zeq7" gives "zeq7".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool areJobFiles(const std::vector<std::string>& paths) {
  return std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == "zeq7" || ext == "zeq7f" || ext == "zeqm" || ext == "zeqmr" || ext == "zeq2";
  });
}

bool isCacheJobName(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return ext == "zeq7" || ext == "zeq7f";
}

}  // namespace qvr::viewer
