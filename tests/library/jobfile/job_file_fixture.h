// Hand-built job files for tests: the lead-in zeros, the start block, a few
// header commands, one layer, the trailer, the end block and the zero fill,
// laid out as the printer's job format has them. Header-only so that any
// test folder can use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace qvr::test {

struct JobFileSpec {
  std::string jobName = "garment";  // empty: no job-name command
  // Line data of the layer's one black raster command (uncompressed).
  std::vector<uint8_t> raster = {0xFF, 0x00, 0xAA, 0x55};
  std::size_t leadInZeros = 2432;
  // After the format's own zero fill (to a multiple of 2048, then 2048
  // more), zeros up to a multiple of this; 0 leaves the format's fill.
  std::size_t padTo = 10240;
};

// Appends one sharp command: "##", code, length, payload, zero padding.
inline void appendSharp(std::vector<uint8_t>& out, uint16_t code, const std::vector<uint8_t>& payload) {
  const std::size_t at = out.size();
  out.resize(at + 8, 0);
  out[at] = '#';
  out[at + 1] = '#';
  store_be16(&out[at + 2], code);
  store_be32(&out[at + 4], static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  out.resize((out.size() + 3) & ~std::size_t{3}, 0);
}

// Returns a small, valid one-layer job file.
inline std::vector<uint8_t> buildJobFile(const JobFileSpec& spec = {}) {
  std::vector<uint8_t> job(spec.leadInZeros, 0);
  const uint32_t time = 1700000000;

  std::vector<uint8_t> start = {0x1B, '|', '1', '0', '@', 12, 'P', 0, 0, 0, 0, 0, 0x10, 1, 1, 0};
  store_le32(&start[8], time);
  start.resize(32, 0);
  job.insert(job.end(), start.begin(), start.end());

  appendSharp(job, 0x006F, std::vector<uint8_t>(4, 0));
  appendSharp(job, 0x0070, std::vector<uint8_t>(16, 0));
  appendSharp(job, 0x0071, std::vector<uint8_t>(64, 0));
  appendSharp(job, 0x0033, std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> settings(32, 0);
  settings[1] = 7;
  store_le32(&settings[2], time);
  appendSharp(job, 0x002D, settings);
  appendSharp(job, 0x002C, std::vector<uint8_t>(32, 0xFE));
  std::vector<uint8_t> platen(32, 0);
  platen[0] = 1;
  appendSharp(job, 0x0004, platen);
  appendSharp(job, 0x0005, std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0});
  if (!spec.jobName.empty()) {
    std::vector<uint8_t> name(spec.jobName.begin(), spec.jobName.end());
    name.push_back(0);
    appendSharp(job, 0x0022, name);
  }
  appendSharp(job, 0x0008, std::vector<uint8_t>(8, 0));

  const std::size_t layerStart = job.size();
  std::vector<uint8_t> graphics(16, 0);
  graphics[0] = 1;
  graphics[3] = 1;
  store_be16(&graphics[6], 600);
  store_be16(&graphics[8], 600);
  appendSharp(job, 0x0050, graphics);
  appendSharp(job, 0x000B, std::vector<uint8_t>(8, 0));
  appendSharp(job, 0x0056, std::vector<uint8_t>(8, 0));
  std::vector<uint8_t> line = {0, 0, 0, static_cast<uint8_t>(spec.raster.size() * 8)};
  line.insert(line.end(), spec.raster.begin(), spec.raster.end());
  appendSharp(job, 0x0057, line);
  appendSharp(job, 0x0051, std::vector<uint8_t>(16, 0));
  const std::size_t layerBytes = job.size() - layerStart;

  std::vector<uint8_t> layout(32, 0);
  std::copy(graphics.begin(), graphics.end(), layout.begin());
  store_be32(&layout[16], static_cast<uint32_t>(layerBytes));
  store_be32(&layout[24], 1);
  appendSharp(job, 0x0054, layout);
  std::vector<uint8_t> dots(136, 0);
  for (uint32_t i = 0; i < 8; ++i) store_le32(&dots[16 * i], i);
  appendSharp(job, 0x0053, dots);

  std::vector<uint8_t> end = {0x1B, '|', '1', '0', '$', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  store_le32(&end[8], time);
  store_be16(&end[14], static_cast<uint16_t>(32 + 152));
  job.insert(job.end(), end.begin(), end.end());

  job.resize((job.size() + 2047) / 2048 * 2048 + 2048, 0);
  if (spec.padTo) job.resize((job.size() + spec.padTo - 1) / spec.padTo * spec.padTo, 0);
  return job;
}

// Returns the offset just past the job-name command of a job built with
// buildJobFile (leadInZeros and jobName as given), found by layout.
inline std::size_t jobNameEnd(const JobFileSpec& spec) {
  std::size_t header = 4 + 16 + 64 + 32 + 32 + 32 + 32 + 8 + 8 * 8;
  header += 8 + ((spec.jobName.size() + 1 + 3) & ~std::size_t{3});
  return spec.leadInZeros + 32 + header;
}

}  // namespace qvr::test
