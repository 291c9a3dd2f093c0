// Job files by name: drops take the five extensions, the cache folder two.
#include "viewer/job_file_names.h"

#include <gtest/gtest.h>

namespace {

using namespace qvr::viewer;

TEST(JobFileNames, ExtensionsInAnyCase) {
  EXPECT_EQ(lowerExtension("/a/B.ZeQ7F"), "zeq7f");
  EXPECT_EQ(lowerExtension("/a.zeq7/file"), "");
  EXPECT_TRUE(areJobFiles({}));
  EXPECT_TRUE(areJobFiles({"/a/b.zeq2", "/a/c.ZEQ7F", "x.zeqmr", "y.Zeqm", "z.zeq7"}));
  EXPECT_FALSE(areJobFiles({"/a/b.zeq7", "/a/notes.txt"}));
  EXPECT_FALSE(areJobFiles({"zeq7"}));
  EXPECT_TRUE(isCacheJobName("/c/1.ZEQ7"));
  EXPECT_TRUE(isCacheJobName("/c/1.zeq7f"));
  EXPECT_FALSE(isCacheJobName("/c/1.zeqm"));
  EXPECT_FALSE(isCacheJobName("/c/1.zeq7.tmp"));
}

}  // namespace
