// The frame the job-file transforms share: reading an input with its
// failures in that input's code band, recognising elements, the exported
// functions' run (open, process, close, outputs removed on failure) and the
// translation of internal codes into each function's band.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "qvr7m_job_commands.h"

namespace qvr::transform {

// Internal codes of the frame.
inline constexpr int kOpenFirst = -101;
inline constexpr int kOpenSecond = -102;
inline constexpr int kOpenThird = -103;
inline constexpr int kSecondInputOffset = -50;  // the second input's codes lie 50 below the first's
inline constexpr int kStartBlock = -302;        // block length or layout byte of a start block
inline constexpr int kStartMarker = -303;
inline constexpr int kMalformedBlock = -304;  // an element out of place (e.g. an escape block inside a layer)

// A member's failure that has no code of its own (memory): the exported
// function reports it as its base code.
inline constexpr int kNoMemory = -1;
// An output that could not be written (also at its close): the base code.
inline constexpr int kWriteFailed = -1;

// Runs a member's body so that no exception leaves the member.
template <typename Body>
int guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return kNoMemory;
  }
}

// Reads the next element of an input (which: 0 first, 1 second). Returns the
// element's length, 0 at the end, or the reader's code in that input's band.
int readInput(CZepCmd& in, int which);
// A code of the first input's band moved to the second input's.
inline int inBand(int code, int which) {
  return which == 0 ? code : code + kSecondInputOffset;
}

// The code of a sharp command, -1 for any other element.
int sharpCode(const CZepCmd& cmd);
bool isStartBlock(const CZepCmd& cmd);
bool isEndBlock(const CZepCmd& cmd);
bool isZeroRun(const CZepCmd& cmd);
// Byte i of an escape block (the header holds bytes 0 to 4, the payload the
// rest); 0 outside it.
uint32_t blockByte(const CZepCmd& cmd, int i);
void setBlockByte(CZepCmd& cmd, int i, uint32_t v);
// Writes a trailer size into an end block (big-endian over bytes 12 to 15).
void setTrailerSize(CZepCmd& cmd, uint32_t bytes);

// Opens the inputs for reading and the outputs for writing, in the order of
// the internal codes -101, -102, -103. An output that is the same file as an
// input (or as an earlier output) is refused with its code before anything
// is created, so that the input is neither truncated nor removed: existing
// files compare by device and inode, new ones by their absolute path.
struct FileRole {
  CZepCmd* cmd;
  const char* path;
  bool output;
};
int openFiles(std::initializer_list<FileRole> files);

// Removes a failed transform's output when it is a regular file; a device,
// pipe or FIFO given as the output is left alone.
void removeOutput(const char* path);

// Runs a transform the way every exported function does: open, process when
// the open succeeded, close (a failed close, an output not wholly written,
// fails a successful run with kWriteFailed), and remove the outputs when the
// result is negative (unless keepOutputs), except after a refused output
// path; only regular files are removed. Returns
// the internal code; no exception leaves it (an allocation failure gives
// failure).
int runTransform(const std::function<int()>& open, const std::function<int()>& process,
                 const std::function<int()>& close, std::initializer_list<const char*> outputs, bool keepOutputs,
                 int failure);

// Translates an internal code into a function's band: base - 1 to - 3 for the
// open failures, base - 4 to - 7 (stacking and merging; the other functions
// fold the second input's bands into the first's: - 4 and - 5), the rule
// codes by ruleCode, anything else negative to base.
int translate(int internal, int base, bool twoInputBands, const std::function<int(int)>& ruleCode);

}  // namespace qvr::transform

namespace qvr::transform {

// What an edit hook makes of the element it was given.
inline constexpr int kWrite = 0;
inline constexpr int kDrop = 1;
// Called with each element read; returns kWrite, kDrop or a negative code.
using Edit = std::function<int(CZepCmd& cmd)>;

// Copies the header of in through its head move mode command (0x0008) to
// out, each element through edit. With previewAfter set, a preview command
// right after it is read too: written through edit when it is one, else left
// in in as the first element of the layers (*pending set). Returns 0 or a
// negative code (a header cut short: kStartBlock).
int copyHeader(CZepCmd& in, CZepCmd& out, const Edit& edit, bool previewAfter = false, bool* pending = nullptr);
// Copies one layer block through its graphics end, each command through
// edit; pending: in already holds the block's first element. *bytes receives
// the bytes written for the block. A block cut short or holding an escape
// block gives kMalformedBlock.
int copyLayer(CZepCmd& in, CZepCmd& out, const Edit& edit, bool pending = false, uint32_t* bytes = nullptr);
// Copies the trailer through the end block, each command through edit;
// writes the end block with the trailer bytes actually written and the
// final zero fill. No end block gives kMalformedBlock.
int copyTrailer(CZepCmd& in, CZepCmd& out, const Edit& edit);

}  // namespace qvr::transform
