// The common frame of the job-file transforms.
#include "library/job_transform_frame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/byte_order.h"

namespace qvr::transform {

// A negative read result is passed through inBand with the input's index before it is returned.
// Zero, which is the end of the file, and element lengths come back unchanged.
int readInput(CZepCmd& in, int which) {
  const int n = in.Read();
  return n < 0 ? inBand(n, which) : n;
}

// Only an 8-byte header that opens with '#' counts as a sharp command. Its code is the big-endian
// word at bytes 2-3, so 23 23 00 08 gives 8, the code copyHeader stops after. Escape and zero
// elements give -1.
int sharpCode(const CZepCmd& cmd) {
  if (cmd.mHeader.GetSize() != 8 || cmd.mHeader.GetByte(0) != '#') return -1;
  return static_cast<int>(cmd.mHeader.GetWord(2));
}

bool isStartBlock(const CZepCmd& cmd) {
  return cmd.mHeader.GetByte(0) == 0x1B && cmd.mHeader.GetByte(4) == '@';
}
bool isEndBlock(const CZepCmd& cmd) {
  return cmd.mHeader.GetByte(0) == 0x1B && cmd.mHeader.GetByte(4) == '$';
}
bool isZeroRun(const CZepCmd& cmd) {
  return cmd.mHeader.GetSize() > 0 && cmd.mHeader.GetByte(0) == 0;
}

// Numbers the bytes of an escape element as one run: 0-4 are the header and 5 onward the payload,
// so block byte 12 is payload byte 7. TByteArray reads out-of-range indexes as 0 and drops writes
// to them.
uint32_t blockByte(const CZepCmd& cmd, int i) {
  return i < 5 ? cmd.mHeader.GetByte(i) : cmd.mPayload.GetByte(i - 5);
}

void setBlockByte(CZepCmd& cmd, int i, uint32_t v) {
  if (i < 5)
    cmd.mHeader.SetByte(i, v);
  else
    cmd.mPayload.SetByte(i - 5, v);
}

void setTrailerSize(CZepCmd& cmd, uint32_t bytes) {
  cmd.mPayload.SetDWord(12 - 5, bytes);
}

namespace {

// Device and inode are compared, so two spellings of one path, or a hard link, count as the same
// file. A path that cannot be stat'ed never matches.
bool sameFile(const struct stat& a, const char* path) {
  struct stat b;
  return path != nullptr && ::stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int openFiles(std::initializer_list<FileRole> files) {
  // Refuse an output that names an input or an earlier output first:
  // creating it would truncate that file.
  int index = 0;
  // index counts from 1, so a clash on the second role returns -102, which translate maps to base
  // - 2.
  for (const FileRole& f : files) {
    ++index;
    if (!f.output || f.path == nullptr) continue;
    struct stat st;
    if (::stat(f.path, &st) != 0) continue;
    for (const FileRole& other : files) {
      if (&other == &f) break;
      if (sameFile(st, other.path)) return -100 - index;
    }
  }
  index = 0;
  std::vector<const FileRole*> created;
  for (const FileRole& f : files) {
    ++index;
    // A null path fails the same way a failed open does.
    if (f.path == nullptr || f.cmd->Open(f.path, f.output ? 1 : 0) != 0) {
      // Outputs this open created go again; nothing else is touched.
      for (const FileRole* c : created) {
        c->cmd->Close();
        std::remove(c->path);
      }
      return -100 - index;
    }
    if (f.output) created.push_back(&f);
  }
  return 0;
}

int runTransform(const std::function<int()>& open, const std::function<int()>& process,
                 const std::function<void()>& close, std::initializer_list<const char*> outputs, bool keepOutputs,
                 int failure) {
  // result starts at failure, so an exception from open keeps that value. refused then stays
  // false, so the outputs are removed.
  int result = failure;
  bool refused = false;
  try {
    result = open();
    // A failed open leaves nothing of its own behind, and an output path
    // that names an input must not be removed.
    refused = result < 0;
    if (result >= 0) result = process();
  } catch (...) {
    result = failure;
  }
  // close runs on every path, and any exception it throws is swallowed.
  try {
    close();
  } catch (...) {
  }
  if (result < 0 && !keepOutputs && !refused) {
    for (const char* path : outputs)
      if (path != nullptr) std::remove(path);
  }
  return result;
}

// For base -10: -102 gives -12; -260 gives -15 with two input bands and -14 with one; -330 gives
// -16 or -15. Non-negative codes give 0, and codes from -104 to -200 fall through to base.
int translate(int internal, int base, bool twoInputBands, const std::function<int(int)>& ruleCode) {
  if (internal >= 0) return 0;
  if (internal >= -103 && internal <= -101) return base - (-100 - internal);
  if (internal >= -250 && internal <= -201) return base - 4;
  if (internal >= -300 && internal <= -251) return twoInputBands ? base - 5 : base - 4;
  if (internal >= -350 && internal <= -301) return twoInputBands ? base - 6 : base - 5;
  if (internal >= -400 && internal <= -351) return twoInputBands ? base - 7 : base - 5;
  if (internal <= -401 && ruleCode) return ruleCode(internal);
  return base;
}

}  // namespace qvr::transform

namespace qvr::transform {

namespace {

// With no edit every element is written. An edit returning kDrop skips the element, and a negative
// verdict stops the copy with that value.
int writeThrough(CZepCmd& in, CZepCmd& out, const Edit& edit) {
  const int e = edit ? edit(in) : kWrite;
  if (e < 0) return e;
  if (e == kDrop) return 0;
  return out.Write(&in) < 0 ? -1 : 0;
}

}  // namespace

// Copies elements up to and including the sharp command 0x0008. With previewAfter one more element
// is read: a 0x0065 command is copied, and anything else stays in in with *pending set, so
// copyLayer uses it without a new read.
int copyHeader(CZepCmd& in, CZepCmd& out, const Edit& edit, bool previewAfter, bool* pending) {
  if (pending != nullptr) *pending = false;
  for (;;) {
    const int n = readInput(in, 0);
    if (n < 0) return n;
    if (n == 0) return kStartBlock;
    const bool headMove = sharpCode(in) == 0x0008;
    if (const int r = writeThrough(in, out, edit); r < 0) return r;
    if (headMove) break;
  }
  if (!previewAfter) return 0;
  const int n = readInput(in, 0);
  if (n <= 0) return n < 0 ? n : kMalformedBlock;
  if (sharpCode(in) == 0x0065) return writeThrough(in, out, edit);
  if (pending != nullptr) *pending = true;
  return 0;
}

int copyLayer(CZepCmd& in, CZepCmd& out, const Edit& edit, bool pending, uint32_t* bytes) {
  const long start = out.mFile.GetPosition();
  // have takes pending only on the first pass; the loop step clears it, also after a skipped zero
  // run.
  for (bool have = pending;; have = false) {
    if (!have) {
      const int n = readInput(in, 0);
      if (n < 0) return n;
      if (n == 0) return kMalformedBlock;
    }
    // Zero runs are dropped rather than copied, so *bytes, measured from the output's growth,
    // leaves them out.
    if (isZeroRun(in)) continue;
    const int code = sharpCode(in);
    if (code < 0) return kMalformedBlock;
    if (const int r = writeThrough(in, out, edit); r < 0) return r;
    if (code == 0x0051) break;
  }
  if (bytes != nullptr) *bytes = static_cast<uint32_t>(out.mFile.GetPosition() - start);
  return 0;
}

int copyTrailer(CZepCmd& in, CZepCmd& out, const Edit& edit) {
  const long start = out.mFile.GetPosition();
  for (;;) {
    const int n = readInput(in, 0);
    if (n < 0) return n;
    if (n == 0) return kMalformedBlock;
    if (isZeroRun(in)) continue;
    // The size field gets the bytes written since the trailer began, taken before the end block
    // itself is written. The end block bypasses the edit.
    if (isEndBlock(in)) {
      setTrailerSize(in, static_cast<uint32_t>(out.mFile.GetPosition() - start));
      if (out.Write(&in) < 0) return -1;
      return out.WriteLast();
    }
    if (const int r = writeThrough(in, out, edit); r < 0) return r;
  }
}

}  // namespace qvr::transform
