#include "Classes/SharedString.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Classes/Format.h"
#include "Classes/TextMap.h"

namespace {

size_t LengthOf(const std::string& iText)
{
  return iText.size();
}

size_t ViewLengthOf(std::string_view iText)
{
  return iText.size();
}

TEST(SharedStringTest, CopiesShareOneTextAndEqualTextsCompareEqual)
{
  const TSharedString path("channel/00001/levels");
  const TSharedString copy = path;
  const TSharedString separate(std::string("channel/00001/levels"));
  EXPECT_TRUE(copy.SharesTextWith(path));
  EXPECT_EQ(copy.data(), path.data());
  EXPECT_FALSE(separate.SharesTextWith(path));
  EXPECT_EQ(separate, path);
  EXPECT_NE(TSharedString("channel/00002/levels"), path);
  EXPECT_LT(TSharedString("channel/00001/level"), path);

  const TSharedString empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, "");
  EXPECT_EQ(empty.str(), std::string());
  EXPECT_TRUE(TSharedString(std::string()).SharesTextWith(empty));  // the empty text holds no buffer
}

// Code written for a std::string field keeps compiling and means the same.
TEST(SharedStringTest, ReadsLikeAConstString)
{
  const TSharedString path("gpi/12");
  const std::string text = "gpi/12";
  EXPECT_TRUE(path == "gpi/12" && "gpi/12" == path);
  EXPECT_TRUE(path == text && text == path);
  EXPECT_TRUE(path == std::string_view(text) && path != "gpi/1");
  EXPECT_TRUE(path < "gpi/2" && "gpi/1" < path);
  EXPECT_EQ(path + "=on", "gpi/12=on");
  EXPECT_EQ("in:" + path, "in:gpi/12");
  EXPECT_EQ(text + path, "gpi/12gpi/12");
  EXPECT_EQ(Format("%s=%d", path, 1), "gpi/12=1");
  EXPECT_EQ(LengthOf(path), 6u);
  EXPECT_EQ(ViewLengthOf(path), 6u);
  EXPECT_TRUE(path.starts_with("gpi/") && path.ends_with("/12"));
  EXPECT_EQ(path.substr(path.find('/') + 1), "12");
  EXPECT_EQ(path[0], 'g');

  std::string assigned;
  assigned = path;
  EXPECT_EQ(assigned, text);
  const std::string copied = path;
  EXPECT_EQ(copied, text);
  std::vector<std::string> list;
  list.push_back(path);
  EXPECT_EQ(list.front(), text);

  TTextMap<int> map{{text, 7}};
  EXPECT_EQ(map.find(path)->second, 7);
  EXPECT_EQ(testing::PrintToString(path), "\"gpi/12\"");
}

}  // namespace
