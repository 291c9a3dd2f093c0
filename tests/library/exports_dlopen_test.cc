// The built shared library as an outside host application loads it: every
// name of the export map resolves, and the model's entry points give what
// their targets give on the same arguments.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "library/jobfile/image_files_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "qvr7m_model.h"

namespace {

const std::string kLibrary = QVR7M_BINARY_DIR "/library/libQVR7mApi.so";
const std::string kNames = QVR7M_BINARY_DIR "/library/exported-names.txt";

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW binds every undefined symbol at load, so a missing dependency fails here rather
    // than at a first call; RTLD_LOCAL keeps the library's names out of the global scope, so dlsym
    // on this handle sees only the library and what it pulls in.
    handle_ = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << ::dlerror();
  }
  void TearDown() override {
    // SetUp's failed ASSERT leaves the handle null, so it is closed only when the load succeeded.
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  template <typename F>
  F symbol(const char* name) {
    // dlsym gives null for a name the library lacks, so a caller must check the pointer before
    // calling it.
    return reinterpret_cast<F>(::dlsym(handle_, name));
  }
  void* handle_ = nullptr;
};

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
  // failed stream yields no characters.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ExportsTest, EveryExportedNameResolves) {
  std::ifstream names(kNames);
  std::string name;
  int count = 0;
  // Each non-empty line is one exported name; the count below keeps an empty or missing name list
  // from passing with nothing checked.
  while (std::getline(names, name)) {
    if (name.empty()) continue;
    EXPECT_NE(::dlsym(handle_, name.c_str()), nullptr) << name;
    ++count;
  }
  EXPECT_GT(count, 0);
}

TEST_F(ExportsTest, ForwardersGiveTheirTargetsResults) {
  ::setenv("QVR7M_DRIVER_DIR", QVR7M_BINARY_DIR "/driver/", 1);
  using CalcOption = int (*)(uint32_t*, uint32_t*, _QVR7M_OPTION);
  using CheckOption = int (*)(int, _QVR7M_OPTION);
  // The same arguments go to the forwarding name and to its target, each looked up through the
  // handle.
  const auto forwardCalc = symbol<CalcOption>("QVR7mCalcOption");
  const auto calc = symbol<CalcOption>("QVCalcOption");
  ASSERT_TRUE(forwardCalc && calc);
  // Different starting values for the two output pairs, so equal values afterwards show that both
  // calls wrote their outputs.
  uint32_t t1 = 1, w1 = 1, t2 = 2, w2 = 2;
  EXPECT_EQ(forwardCalc(&t1, &w1, qvr::test::pageOption(2)), 0);
  EXPECT_EQ(calc(&t2, &w2, qvr::test::pageOption(2)), 0);
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(w1, w2);
  EXPECT_GT(t1, 0u);
  // A failing record: the check's code, the outputs untouched.
  _QVR7M_OPTION bad = qvr::test::pageOption(2);
  // Zero copies fail the option check; QVR7m_CheckOption is called through the linked header, not
  // the handle, and gives the code the forwarder must return.
  bad.copies = 0;
  uint32_t t3 = 77, w3 = 88;
  const int code = forwardCalc(&t3, &w3, bad);
  EXPECT_LT(code, 0);
  EXPECT_EQ(code, QVR7m_CheckOption(0, bad));
  EXPECT_EQ(t3, 77u);
  EXPECT_EQ(w3, 88u);

  // The relax flag is passed through: the lowest resolution only passes
  // relaxed when the model's setup value does not allow it.
  const auto forwardCheck = symbol<CheckOption>("QVR7mCheckOption");
  _QVR7M_OPTION lowest = qvr::test::pageOption(2);
  // The lowest resolution with ink mode 0, the record the comment above describes.
  lowest.resolution = 0;
  lowest.inkMode = 0;
  for (int relax : {0, 1}) EXPECT_EQ(forwardCheck(relax, lowest), QVR7m_CheckOption(relax, lowest)) << relax;
  // The relax flag must change the outcome, or the loop above would also pass with the flag
  // dropped.
  EXPECT_NE(forwardCheck(0, lowest), forwardCheck(1, lowest));

  // Print time of a job file.
  using PrintTime = int (*)(const char*, const char*);
  qvr::test::TempDir dir;
  const qvr::test::WrittenJob job = qvr::test::writeJob(qvr::test::makePlan(2));
  ASSERT_EQ(job.result, 0);
  qvr::test::TempFile file(job.bytes);
  const std::string a = dir.file("a.txt");
  const std::string b = dir.file("b.txt");
  // Both print-time entries write their text for the same job into separate files, which must
  // match and not be empty.
  EXPECT_EQ(symbol<PrintTime>("QVR7mPrintTime")(file.path(), a.c_str()), 0);
  EXPECT_EQ(symbol<PrintTime>("QVPrintTime")(file.path(), b.c_str()), 0);
  EXPECT_EQ(readText(a), readText(b));
  EXPECT_FALSE(readText(a).empty());
  // A missing job file gives -101, the code CZepCmd::Open gives for a path it cannot open.
  EXPECT_EQ(symbol<PrintTime>("QVR7mPrintTime")(dir.file("none").c_str(), a.c_str()), -101);
  ::unsetenv("QVR7M_DRIVER_DIR");
}

TEST_F(ExportsTest, SeparateDataIsTheSplit) {
  using Split = int (*)(const char*, const char*, const char*);
  qvr::test::JobPlan plan = qvr::test::makePlan(2);
  plan.bands = {{0, 6, 1, 2, 1, 4, 0xF0}, {2, 0, 1, 2, 1, 4, 0x0F}};
  const qvr::test::WrittenJob job = qvr::test::writeJob(plan);
  ASSERT_EQ(job.result, 0);
  qvr::test::TempDir dir;
  qvr::test::TempFile file(job.bytes);
  const std::string w1 = dir.file("w1"), c1 = dir.file("c1"), w2 = dir.file("w2"), c2 = dir.file("c2");
  // Both split entries get the same job and separate output pairs; return codes and both outputs
  // must match.
  EXPECT_EQ(symbol<Split>("QVR7mSeparateData")(file.path(), w1.c_str(), c1.c_str()),
            symbol<Split>("QVSplitData")(file.path(), w2.c_str(), c2.c_str()));
  EXPECT_EQ(readText(w1), readText(w2));
  EXPECT_EQ(readText(c1), readText(c2));
  EXPECT_FALSE(readText(w1).empty());
  // And on a job that is refused.
  qvr::test::TempFile colour(qvr::test::writeJob(qvr::test::makePlan(0)).bytes);
  // An ink-mode-0 job is refused with -2905.
  EXPECT_EQ(symbol<Split>("QVR7mSeparateData")(colour.path(), w1.c_str(), c1.c_str()), -2905);
}

TEST_F(ExportsTest, CustomModeComesFromTheModelsPropertyList) {
  using GetCustom = int (*)();
  qvr::test::TempDir dir;
  ::setenv("QVR7M_DRIVER_DIR", (dir.path() + "/").c_str(), 1);
  // The driver folder is the empty temporary folder, so there is no property list to read.
  EXPECT_EQ(symbol<GetCustom>("QVR7mGetCustom")(), 0);  // no property list
  std::ofstream(dir.file("QVR7m.plist"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>SetupMode</key>\n\t<integer>5</integer>\n</dict>\n</plist>\n";
  EXPECT_EQ(symbol<GetCustom>("QVR7mGetCustom")(), 5);
  EXPECT_EQ(symbol<GetCustom>("QVGetCustom")(), 5);
  // Called through the same argument-less type as the custom-mode entries.
  EXPECT_EQ(symbol<GetCustom>("QVR7mCheckStatus")(), 0);
  ::unsetenv("QVR7M_DRIVER_DIR");
}

}  // namespace
