// Job-file walker for tests: checks a job's bytes against the job format's own
// description (independent of the code that writes jobs) and summarises what
// the job holds. Use it as the oracle for every job a test writes:
//
//   const qvr::test::JobWalk walk = qvr::test::walkJobFile(path);
//   ASSERT_TRUE(walk.ok) << walk.error;
//   EXPECT_EQ(walk.job.layers.size(), 3u);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qvr::test {

// One sharp command as it stands in the job (checksum packets not included).
struct WalkedCommand {
  uint16_t code = 0;
  uint32_t length = 0;     // payload length from the frame
  std::size_t offset = 0;  // of its "##"
};

struct DotRecord {
  uint32_t channel = 0;  // host (little-endian) order in the job
  uint32_t large = 0;
  uint32_t medium = 0;
  uint32_t small = 0;
};

struct WalkedLayer {
  uint8_t graphicsStart[16] = {};  // payload of 0x0050
  uint32_t blockBytes = 0;         // graphics start through graphics end, padding and packets included
  uint16_t firstPrintedLine = 0;   // from 0x0051
  uint32_t lineCommands = 0;
  std::vector<uint16_t> lines;                  // line numbers of the line commands, in order
  std::map<uint16_t, uint32_t> rasterCommands;  // raster code -> number of raster commands
  std::map<uint16_t, uint64_t> rasterBytes;     // raster code -> decoded line-data bytes
  std::vector<uint8_t> compressions;            // types of the 0x000B commands, in order
};

struct JobSummary {
  // Job start block.
  uint32_t jobTime = 0;
  uint8_t inkFlags = 0;
  uint8_t layerCount = 0;
  uint8_t printedLayerTotal = 0;
  uint8_t previewMode = 0;
  bool checksumPackets = false;  // checksum mode 1: packets after the checked commands
  std::size_t packetCount = 0;

  std::vector<WalkedCommand> commands;                      // every sharp command in order
  std::map<uint16_t, std::vector<uint8_t>> headerPayloads;  // header commands by code
  bool hasJobName = false;
  std::string jobName;  // without the terminating zero
  std::string platenName;
  uint16_t copies = 0;

  std::vector<WalkedLayer> layers;
  std::map<uint16_t, uint32_t> rasterLinesPerPlane;  // raster code -> commands over all layers

  std::vector<DotRecord> dots;  // the eight records of 0x0053
  uint32_t whiteAmount = 0;
  uint32_t colourAmount = 0;
  bool hasSpecialDots = false;  // 0x00A6
  std::vector<DotRecord> specialDots;
  uint32_t specialAmount = 0;
  bool hasFinishingDots = false;  // 0x00A7
  std::vector<DotRecord> finishingDots;
  uint32_t finishingAmount = 0;

  // Preview (0x0065), decoded with libpng.
  bool hasPreview = false;
  bool previewInTrailer = false;
  std::vector<uint8_t> previewPng;
  int previewWidth = 0;
  int previewHeight = 0;
  std::vector<uint8_t> previewRgb;

  uint16_t trailerSize = 0;  // from the end block; checked against the trailer's bytes
  std::size_t endBlockOffset = 0;
  std::size_t zeroFill = 0;  // zero bytes after the end block
  std::size_t totalBytes = 0;
};

struct JobWalk {
  bool ok = false;
  std::string error;  // first fault, with its byte offset
  JobSummary job;
};

// What a job-file transform knowingly writes that the pipeline never does;
// each allowance relaxes one check by name.
struct WalkAllowances {
  // The output-kind command 0x006F copied unchanged after the transform
  // changed the preview mode.
  bool outputKindKept = false;
  // Raster codes 0x0095 and 0x0096 (colour planes renamed to finishing
  // fluid beyond its two codes).
  bool finishingRasterCodes9596 = false;
  // A special dot-count command 0x00A6 whose records are not the two special
  // channels (written where no special dots were moved).
  bool specialCountsAnyChannels = false;
  // Layout records whose first 16 bytes differ from their layer's graphics
  // start (the base stacking's first record, the stacking pause 0xFFFFFFFF).
  bool layoutRecordsDifferFromStarts = false;
  // A finishing dot-count command 0x00A7 holding channel 15 alone (the
  // stacking's sums; channel 16 is not written).
  bool finishingCountsChannel15Only = false;
};

// Walks a whole job held in memory / in a file.
JobWalk walkJob(const std::vector<uint8_t>& bytes, const WalkAllowances& allow = {});
JobWalk walkJobFile(const std::string& path, const WalkAllowances& allow = {});

// Word checksum of the job format: bytes as big-endian 32-bit words, summed.
uint32_t formatWordChecksum(const uint8_t* p, std::size_t n);

}  // namespace qvr::test
