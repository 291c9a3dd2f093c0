// Job files by name: the five extensions the viewer opens and the two a
// file-output queue writes, matched in any case.
#pragma once

#include <string>
#include <vector>

namespace qvr::viewer {

// Returns the extension of the last path component in lower case ("" when
// it has none).
std::string lowerExtension(const std::string& path);

// Returns true when every path names a job file (zeq7, zeq7f, zeqm, zeqmr,
// zeq2); an empty list is accepted.
bool areJobFiles(const std::vector<std::string>& paths);

// Returns true for the extensions a file-output queue writes ("zeq7",
// "zeq7f").
bool isCacheJobName(const std::string& path);

}  // namespace qvr::viewer
