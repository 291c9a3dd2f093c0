// The cache-file gate on a real folder: extensions, modes, links, FIFOs and
// identities.
#include "viewer/cache_intake.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/jobfile/job_files_fixture.h"
#include "viewer/zep_string.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr::viewer;

struct Folder {
  Folder() {
    char pattern[] = "/tmp/qvr-intake-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name, mode_t mode, const std::vector<uint8_t>& bytes = {1}) const {
    const std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ::chmod(p.c_str(), mode);
    return p;
  }
  std::string path;
};

TEST(CacheIntake, OnlyFinishedRegularJobFilesPass) {
  Folder f;
  const std::vector<uint8_t> job = qvr::test::writeJob(qvr::test::makePlan(0)).bytes;
  const std::string done = f.file("1.zeq7", 0777, job);
  EXPECT_TRUE(openCacheFile(done).isOpen());
  EXPECT_TRUE(openCacheFile(f.file("2.ZEQ7", 0777)).isOpen());
  EXPECT_TRUE(openCacheFile(f.file("3.zeq7f", 0777)).isOpen());
  EXPECT_FALSE(openCacheFile(f.file("4.zeq7", 0644)).isOpen()) << "still being written";
  EXPECT_FALSE(openCacheFile(f.file("5.zeqm", 0777)).isOpen()) << "not a file-output extension";
  EXPECT_FALSE(openCacheFile(f.path + "/missing.zeq7").isOpen());
  // A link to a finished job and a FIFO, both 0777: ignored, without
  // blocking on the FIFO.
  const std::string link = f.path + "/x.zeq7";
  ASSERT_EQ(::symlink(done.c_str(), link.c_str()), 0);
  EXPECT_FALSE(openCacheFile(link).isOpen());
  const std::string fifo = f.path + "/y.zeq7";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0777), 0);
  ::chmod(fifo.c_str(), 0777);
  EXPECT_FALSE(openCacheFile(fifo).isOpen());
  ASSERT_EQ(::mkdir((f.path + "/z.zeq7").c_str(), 0777), 0);
  EXPECT_FALSE(openCacheFile(f.path + "/z.zeq7").isOpen());

  // The reader loads the very file that was checked, even once its name is
  // gone; its identity names it.
  CacheFile opened = openCacheFile(done);
  ASSERT_TRUE(opened.isOpen());
  EXPECT_EQ(opened.id(), fileIdOf(done));
  ASSERT_EQ(::unlink(done.c_str()), 0);
  ZepString zep(opened.readerPath());
  EXPECT_GE(zep.loadData(), 0);
  EXPECT_EQ(zep.JobName(), "Garment front");
  EXPECT_EQ(fileIdOf(done), FileId{});
}

}  // namespace
