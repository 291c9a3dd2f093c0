// The common frame of the job-file transforms.
#include "library/jobfile/job_transform_frame.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace qvr::transform {

int readInput(CZepCmd& in, int which) {
  const int n = in.Read();
  return n < 0 ? inBand(n, which) : n;
}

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

// Where a path leads: the file's device and inode when it exists, else the
// absolute path it would be created at (its folder resolved, "." and ".."
// and repeated slashes gone), so that two spellings of one new file match.
struct FileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
};

std::string lexicallyNormal(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
    absolute = std::string(cwd) + "/" + path;
  }
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= absolute.size()) {
    const std::size_t slash = std::min(absolute.find('/', at), absolute.size());
    const std::string part = absolute.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

FileKey fileKey(const char* path) {
  FileKey key;
  struct stat st;
  if (::stat(path, &st) == 0) {
    key.exists = true;
    key.device = st.st_dev;
    key.inode = st.st_ino;
    return key;
  }
  const std::string normal = lexicallyNormal(path);
  const std::size_t slash = normal.rfind('/');
  const std::string folder = slash == 0 ? "/" : normal.substr(0, slash);
  const std::string name = normal.substr(slash + 1);
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) {
    key.path = normal;
  } else {
    const std::string base(resolved);
    key.path = base == "/" ? "/" + name : base + "/" + name;
  }
  return key;
}

bool sameKey(const FileKey& a, const FileKey& b) {
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

}  // namespace

void removeOutput(const char* path) {
  // A device, a pipe or a FIFO named as an output is never removed.
  struct stat st;
  if (path != nullptr && ::stat(path, &st) == 0 && S_ISREG(st.st_mode)) std::remove(path);
}

int openFiles(std::initializer_list<FileRole> files) {
  // Refuse an output that names an input or an earlier output first:
  // creating it would truncate that file, and two outputs on one new path
  // would interleave two jobs in one file.
  std::vector<FileKey> keys;
  int index = 0;
  for (const FileRole& f : files) {
    ++index;
    // An empty path names no file: its open fails.
    const bool named = f.path != nullptr && f.path[0] != '\0';
    keys.push_back(named ? fileKey(f.path) : FileKey{});
    if (!f.output || !named) continue;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      const FileRole& other = *(files.begin() + i);
      // A missing input fails its own open.
      if (other.path == nullptr || other.path[0] == '\0' || (!other.output && !keys[i].exists)) continue;
      if (sameKey(keys.back(), keys[i])) return -100 - index;
    }
  }
  index = 0;
  std::vector<const FileRole*> created;
  for (const FileRole& f : files) {
    ++index;
    if (f.path == nullptr || f.cmd->Open(f.path, f.output ? 1 : 0) != 0) {
      // Outputs this open created go again; nothing else is touched.
      for (const FileRole* c : created) {
        c->cmd->Close();
        removeOutput(c->path);
      }
      return -100 - index;
    }
    if (f.output) created.push_back(&f);
  }
  return 0;
}

int runTransform(const std::function<int()>& open, const std::function<int()>& process,
                 const std::function<int()>& close, std::initializer_list<const char*> outputs, bool keepOutputs,
                 int failure) {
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
  try {
    // The outputs' last bytes are written at the close.
    if (close() < 0 && result >= 0) result = kWriteFailed;
  } catch (...) {
    if (result >= 0) result = failure;
  }
  if (result < 0 && !keepOutputs && !refused) {
    for (const char* path : outputs) removeOutput(path);
  }
  return result;
}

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

int writeThrough(CZepCmd& in, CZepCmd& out, const Edit& edit) {
  const int e = edit ? edit(in) : kWrite;
  if (e < 0) return e;
  if (e == kDrop) return 0;
  return out.Write(&in) < 0 ? -1 : 0;
}

}  // namespace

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
  for (bool have = pending;; have = false) {
    if (!have) {
      const int n = readInput(in, 0);
      if (n < 0) return n;
      if (n == 0) return kMalformedBlock;
    }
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
    if (isEndBlock(in)) {
      setTrailerSize(in, static_cast<uint32_t>(out.mFile.GetPosition() - start));
      if (out.Write(&in) < 0) return -1;
      return out.WriteLast();
    }
    if (const int r = writeThrough(in, out, edit); r < 0) return r;
  }
}

}  // namespace qvr::transform
