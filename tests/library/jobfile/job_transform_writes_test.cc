// Every job-file transform against an output that can't take its last bytes
// (a file-size limit, a full device): the failure is reported with the
// function's base code, a regular output goes (the divide keeps its partial
// output), and an output that is not a regular file is never removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/jobfile/image_files_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "pipeline/job_walker_fixture.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_job_transforms.h"

namespace {

using qvr::test::JobPlan;
using qvr::test::TempDir;

std::vector<uint8_t> written(const JobPlan& plan) {
  const qvr::test::WrittenJob w = qvr::test::writeJob(plan);
  EXPECT_EQ(w.result, 0);
  return w.bytes;
}

// A colour job of one layer.
std::vector<uint8_t> colourJob() {
  JobPlan plan = qvr::test::makePlan(0);
  plan.bands = {{0, 0, 2, 5, 1, 10, 0x81}, {0, 2, 3, 2, 1, 6, 0x18}};
  return written(plan);
}

// A white job of one layer.
std::vector<uint8_t> whiteJob() {
  JobPlan plan = qvr::test::makePlan(1);
  plan.bands = {{0, 6, 3, 2, 1, 6, 0xF0}};
  return written(plan);
}

// One layer of colour over white (ink flags 0x14), for the base stack.
std::vector<uint8_t> colourOverWhite() {
  JobPlan plan = qvr::test::makePlan(2);
  plan.layers = {qvr::test::layerInfo(1, 6)};
  return written(plan);
}

// A white layer then a white-and-colour layer, for the split.
std::vector<uint8_t> whiteThenBoth() {
  JobPlan plan = qvr::test::makePlan(2);
  plan.layers = {qvr::test::layerInfo(0, 6), qvr::test::layerInfo(1, 6)};
  plan.bands = {{0, 6, 2, 4, 1, 8, 0xF0}, {1, 6, 3, 4, 1, 8, 0x0F}, {1, 0, 3, 5, 1, 8, 0x3C}};
  return written(plan);
}

// A white layer then a colour layer, as the polyester rewrite wants it
// (highlight 5, both directions, pass fields 0).
std::vector<uint8_t> whiteThenColour() {
  JobPlan plan = qvr::test::makePlan(2);
  plan.layers = {qvr::test::layerInfo(0, 6), qvr::test::layerInfo(1, -1)};
  plan.bands = {{0, 6, 2, 4, 1, 8, 0xF0}, {1, 0, 3, 4, 1, 8, 0x0F}};
  plan.print.uniDirection = 0;
  plan.output.white.highlight = 5;
  plan.output.white.passMode = 0;
  std::vector<uint8_t> job = written(plan);
  for (const auto& c : qvr::test::walkJob(job).job.commands) {
    if (c.code == 0x0050) job[c.offset + 8 + 10] = 0;
    if (c.code == 0x0054) job[c.offset + 8 + 10] = job[c.offset + 8 + 32 + 10] = 0;
  }
  return job;
}

// One transform run: its inputs, how it is called and what a failed write
// gives. Outputs are named by the caller.
struct Transform {
  const char* name;
  std::vector<std::vector<uint8_t>> inputs;
  // (input paths, first output, second output) -> result
  std::function<int(const std::vector<std::string>&, const char*, const char*)> run;
  int failure;
  bool keepsOutput;  // the divide leaves its partial output
};

std::vector<Transform> transforms() {
  const std::vector<uint8_t> colour = colourJob();
  const std::vector<uint8_t> white = whiteJob();
  const std::vector<uint8_t> wtc = whiteThenColour();
  // The classes without a flat function report a failed write from Close.
  auto byClose = [](auto& t, const std::string& in, const char* out, auto process) {
    if (t.Open(in.c_str(), out) != 0) return -1;
    const int r = process();
    const int closed = t.Close();
    return r < 0 ? r : closed < 0 ? -2 : 0;
  };
  return {
      {"stack",
       {colour, colour},
       [](const auto& in, const char* out, const char*) { return QVStackData(in[0].c_str(), in[1].c_str(), 0, out); },
       -2800,
       false},
      {"base stack",
       {white, colourOverWhite()},
       [](const auto& in, const char* out, const char*) {
         return QVStackData_MMB(in[0].c_str(), in[1].c_str(), 0, 5, out);
       },
       -2800,
       false},
      {"merge",
       {white, colour},
       [](const auto& in, const char* out, const char*) { return QVMergeData(in[0].c_str(), in[1].c_str(), out); },
       -2800,
       false},
      {"split",
       {whiteThenBoth()},
       [](const auto& in, const char* out, const char* out2) { return QVSplitData(in[0].c_str(), out, out2); },
       -2900,
       false},
      {"divide",
       {wtc},
       [](const auto& in, const char* out, const char*) { return QVModifyDivide2(in[0].c_str(), out, 3, 4); },
       -3000,
       true},
      {"polyester",
       {wtc},
       [](const auto& in, const char* out, const char*) { return QVPolyEData(in[0].c_str(), out, 2); },
       -3100,
       false},
      {"reversal",
       {wtc},
       [](const auto& in, const char* out, const char*) { return QVReversalData(in[0].c_str(), out, 1); },
       -3400,
       false},
      {"finishing fluid",
       {colour},
       [byClose](const auto& in, const char* out, const char*) {
         CConvOCUA t;
         return byClose(t, in[0], out, [&] { return t.Process(); });
       },
       -2,
       true},
      {"special colours",
       {colour},
       [byClose](const auto& in, const char* out, const char*) {
         CConvSpecial t;
         return byClose(t, in[0], out, [&] { return t.Process(0); });
       },
       -2,
       true},
  };
}

class TransformWriteTest : public ::testing::Test {
 protected:
  std::vector<std::string> writeInputs(const Transform& t) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < t.inputs.size(); ++i) {
      paths.push_back(dir.file("in" + std::to_string(i) + ".zeq7"));
      qvr::test::writeFile(paths.back(), t.inputs[i]);
    }
    return paths;
  }
  TempDir dir;
  const std::string out = dir.file("out.zeq7");
  const std::string out2 = dir.file("out2.zeq7");
};

struct ChildResult {
  int result = 0;
  bool exists = false;
  bool exists2 = false;
};

// Runs the transform in a child process whose files may grow to limit
// bytes, with SIGXFSZ ignored so that a write past it fails with EFBIG (the
// limit and the signal disposition belong to the whole process).
ChildResult runLimited(const Transform& t, const std::vector<std::string>& in, const std::string& out,
                       const std::string& out2, rlim_t limit) {
  int fds[2];
  if (::pipe(fds) != 0) return {-99999};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl { limit, limit };
    ChildResult r{-99998};
    if (::setrlimit(RLIMIT_FSIZE, &rl) == 0) {
      r.result = t.run(in, out.c_str(), out2.c_str());
      r.exists = ::access(out.c_str(), F_OK) == 0;
      r.exists2 = ::access(out2.c_str(), F_OK) == 0;
    }
    (void)!::write(fds[1], &r, sizeof r);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult r{-99997};
  if (pid > 0 && ::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r.result = -99996;
  ::close(fds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return r;
}

TEST_F(TransformWriteTest, AFileSizeLimitAtTheCloseFailsTheTransform) {
  for (const Transform& t : transforms()) {
    SCOPED_TRACE(t.name);
    const std::vector<std::string> in = writeInputs(t);
    // Unlimited, every transform succeeds.
    ASSERT_EQ(t.run(in, out.c_str(), out2.c_str()), 0);
    const qvr::test::JobWalk whole = qvr::test::walkJobFile(out, {.outputKindKept = true,
                                                                  .finishingRasterCodes9596 = true,
                                                                  .specialCountsAnyChannels = true,
                                                                  .layoutRecordsDifferFromStarts = true});
    EXPECT_TRUE(whole.ok) << whole.error;
    const off_t size = static_cast<off_t>(qvr::test::readFile(out).size());
    ::unlink(out.c_str());
    ::unlink(out2.c_str());
    // The output stops short of its end: the whole job sits in the stream's
    // buffer until the close, which is where the write fails.
    const ChildResult r = runLimited(t, in, out, out2, static_cast<rlim_t>(size - 100));
    EXPECT_EQ(r.result, t.failure);
    EXPECT_EQ(r.exists, t.keepsOutput);
    EXPECT_FALSE(r.exists2);
    ::unlink(out.c_str());
  }
}

// Opens a FIFO for reading and drains it until the writer closes it.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path)
      : thread_([path] {
          const int fd = ::open(path.c_str(), O_RDONLY);
          if (fd < 0) return;
          char buffer[4096];
          while (::read(fd, buffer, sizeof buffer) > 0) {
          }
          ::close(fd);
        }) {}
  ~FifoReader() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST_F(TransformWriteTest, OutputsThatAreNotRegularFilesAreNeverRemoved) {
  // A failing transform whose output is a FIFO: the FIFO stays.
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> refused = whiteThenColour();
  for (const auto& c : qvr::test::walkJob(refused).job.commands)
    if (c.code == 0x002D) refused[c.offset + 8 + 15] = 7;  // a highlight the polyester rewrite refuses
  const std::string input = dir.file("in.zeq7");
  qvr::test::writeFile(input, refused);
  {
    FifoReader reader(fifo);
    EXPECT_EQ(QVPolyEData(input.c_str(), fifo.c_str(), 2), -3100);
  }
  struct stat st;
  // Only once a non-regular output is known to stay is a device tried.
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  ASSERT_TRUE(S_ISFIFO(st.st_mode));

  // Every transform writing to the full device fails with its base code and
  // leaves the device node.
  struct stat full;
  if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "no /dev/full";
  for (const Transform& t : transforms()) {
    SCOPED_TRACE(t.name);
    const std::vector<std::string> in = writeInputs(t);
    EXPECT_EQ(t.run(in, "/dev/full", out2.c_str()), t.failure);
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, full.st_rdev);
    EXPECT_FALSE(qvr::test::fileExists(out2));
  }
}

}  // namespace
