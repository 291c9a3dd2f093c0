// The job-file transforms on large jobs: synthetic 16 x 18 pages through the
// pipeline (a white-and-colour, a white and a colour job at 1212), then
// stacking, merging, splitting and reversal, each beside a plain copy of the
// same bytes in the same run, in MB/s and peak memory. Every run is a
// process of its own so that its peak memory is its own.
//
//   job_transforms_timing [pageSize=1] [folder=/tmp/qvr7m-transforms]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/synthetic_job.h"
#include "qvr7m_job_tools.h"

extern char** environ;

namespace {

double fileMegabytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0;
}

// A plain copy of the inputs into one output, 1 MiB at a time.
int copyFiles(const std::vector<std::string>& inputs, const std::string& output) {
  FILE* out = std::fopen(output.c_str(), "wb");
  if (out == nullptr) return -1;
  std::vector<char> buffer(1 << 20);
  for (const std::string& path : inputs) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return -1;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, out);
    std::fclose(in);
  }
  return std::fclose(out);
}

// The peak resident memory of this process image in kB (VmHWM: unlike
// ru_maxrss it starts afresh at exec).
long peakKilobytes() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

// The file in which a run leaves its peak memory.
std::string peakFile(const std::string& folder) {
  return folder + "/peak.txt";
}

// Runs one operation in this process (the child side).
int runOperation(int argc, char** argv) {
  const std::string op = argv[2];
  if (op == "copy") return copyFiles(std::vector<std::string>(argv + 3, argv + argc - 1), argv[argc - 1]);
  if (op == "stack") return QVStackData(argv[3], argv[4], 0, argv[5]);
  if (op == "merge") return QVMergeData(argv[3], argv[4], argv[5]);
  if (op == "split") return QVSplitData(argv[3], argv[4], argv[5]);
  if (op == "reversal") return QVReversalData(argv[3], argv[4], 1);
  return -1;
}

int runOne(int argc, char** argv) {
  const int r = runOperation(argc, argv);
  const std::string last = argv[argc - 1];
  if (FILE* f = std::fopen(peakFile(last.substr(0, last.rfind('/'))).c_str(), "w")) {
    std::fprintf(f, "%ld\n", peakKilobytes());
    std::fclose(f);
  }
  return r;
}

struct Run {
  int status = -1;
  double wall = 0;
  double cpu = 0;
  double peakMb = 0;
};

Run spawn(const char* self, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(self), const_cast<char*>("--run")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Run run;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
            static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
  const std::string last = args.back();
  if (FILE* f = std::fopen(peakFile(last.substr(0, last.rfind('/'))).c_str(), "r")) {
    long kb = 0;
    if (std::fscanf(f, "%ld", &kb) == 1) run.peakMb = kb / 1024.0;
    std::fclose(f);
  }
  run.status = WIFEXITED(status) ? static_cast<int8_t>(WEXITSTATUS(status)) : -1;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--run") == 0) return runOne(argc, argv) == 0 ? 0 : 1;
  const int pageSize = argc > 1 ? std::atoi(argv[1]) : 1;
  const std::string folder = argc > 2 ? argv[2] : "/tmp/qvr7m-transforms";
  ::mkdir(folder.c_str(), 0755);
  const std::string both = folder + "/both.zeq7";
  const std::string white = folder + "/white.zeq7";
  const std::string colour = folder + "/colour.zeq7";
  for (const auto& [path, ink] : {std::pair{both, 2}, std::pair{white, 1}, std::pair{colour, 0}}) {
    if (const int r = qvr::bench::writeSyntheticJob(path, pageSize, ink); r != 0) {
      std::fprintf(stderr, "%s not written: %d\n", path.c_str(), r);
      return 1;
    }
    std::printf("%s: %.1f MB\n", path.c_str(), fileMegabytes(path));
  }
  const char* self = "/proc/self/exe";
  char exe[4096] = {};
  const ssize_t n = ::readlink(self, exe, sizeof exe - 1);
  if (n <= 0) return 1;
  struct Case {
    const char* name;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
  };
  const std::string out1 = folder + "/out1.zeq7";
  const std::string out2 = folder + "/out2.zeq7";
  const Case cases[] = {
      {"stack", {white, colour}, {out1}},
      {"merge", {white, colour}, {out1}},
      {"split", {both}, {out1, out2}},
      {"reversal", {both}, {out1}},
  };
  std::printf("%-9s %9s %9s %9s %9s %9s %7s %9s %9s\n", "transform", "MB in", "wall s", "CPU s", "MB/s", "copy s",
              "ratio", "peak MB", "copy MB");
  for (const Case& c : cases) {
    double megabytes = 0;
    for (const std::string& in : c.inputs) megabytes += fileMegabytes(in);
    std::vector<std::string> args = {c.name};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    std::vector<std::string> copyArgs = {"copy"};
    copyArgs.insert(copyArgs.end(), c.inputs.begin(), c.inputs.end());
    copyArgs.push_back(folder + "/copy.bin");
    // Fresh outputs, and the writes of the run before on disk: the page
    // cache's writeback would otherwise be timed with the next run.
    auto fresh = [&] {
      for (const std::string& out : {out1, out2, folder + "/copy.bin"}) std::remove(out.c_str());
      ::sync();
    };
    fresh();
    const Run copy = spawn(exe, copyArgs);
    fresh();
    const Run run = spawn(exe, args);
    std::printf("%-9s %9.1f %9.3f %9.3f %9.0f %9.3f %7.2f %9.1f %9.1f%s\n", c.name, megabytes, run.wall, run.cpu,
                megabytes / run.wall, copy.wall, run.wall / copy.wall, run.peakMb, copy.peakMb,
                run.status == 0 ? "" : " FAILED");
  }
  return 0;
}
