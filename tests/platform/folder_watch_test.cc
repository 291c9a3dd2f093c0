// The folder watch on a real folder: attribute changes of files are
// reported by name, those of folders are not.
#include "platform/folder_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(FolderWatch, ReportsAttributeChangesOfFiles) {
  char pattern[] = "/tmp/qvr-watch-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  qvr::platform::FolderWatch watch;
  EXPECT_TRUE(watch.readEvents().empty()) << "not started";
  ASSERT_TRUE(watch.start(dir));
  std::ofstream(dir / "1.zeq7") << "job";
  fs::create_directory(dir / "sub");
  EXPECT_TRUE(watch.readEvents().empty()) << "writing alone is no attribute change";
  ::chmod((dir / "sub").c_str(), 0777);
  ::chmod((dir / "1.zeq7").c_str(), 0777);
  pollfd p{watch.descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_EQ(watch.readEvents(), (std::vector<std::string>{"1.zeq7"}));
  EXPECT_TRUE(watch.readEvents().empty());
  EXPECT_FALSE(watch.start((dir / "missing").string()));
  EXPECT_EQ(watch.descriptor(), -1);
  fs::remove_all(dir);
}

}  // namespace
