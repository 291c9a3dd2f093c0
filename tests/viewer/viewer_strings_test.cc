// Every IDS_ key the viewer's code names has a text; a missing key shows
// the key itself.
#include "viewer/viewer_strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

TEST(ViewerStrings, EveryKeyInTheSourcesHasAText) {
  const std::filesystem::path dir = std::filesystem::path(QVR7M_SOURCE_DIR) / "viewer";
  const std::regex key("\"(IDS_[A-Z0-9_]+)\"");
  std::set<std::string> keys;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), key), end; it != end; ++it) keys.insert((*it)[1]);
  }
  EXPECT_GT(keys.size(), 60u);
  for (const std::string& k : keys) {
    const std::string t = qvr::viewer::text(k);
    EXPECT_NE(t, k) << "no text for " << k;
    EXPECT_FALSE(t.empty()) << k;
  }
  EXPECT_EQ(qvr::viewer::text("IDS_NO_SUCH_KEY"), "IDS_NO_SUCH_KEY");
  // The platen heights: two characters for each of 0 to 7, then a label.
  EXPECT_GT(qvr::viewer::text("IDS_EDIT_HEIGHT").size(), 16u);
}

}  // namespace
