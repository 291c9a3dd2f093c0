// A job file of the synthetic page through the pipeline, for the job-file
// benchmarks.
#pragma once

#include <string>

namespace qvr::bench {

// Writes the synthetic page of that platen as a 1212 job with the ink mode
// (0 colour, 1 white, 2 white and colour) into path. Returns 0 or the
// pipeline's code.
int writeSyntheticJob(const std::string& path, int pageSize, int inkMode);

}  // namespace qvr::bench
