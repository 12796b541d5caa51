#include "Protocols/EmberPlus/EmberPlusMatrixTexts.h"

#include <gtest/gtest.h>

#include <stdexcept>

using EmberPlus::EGlowConnectionOperation;
using Operation = EGlowConnectionOperation;

namespace {

std::string Text(const TEmberPlusMatrixConnection& iConnection)
{
  const char* sign = iConnection.Operation == Operation::Connect      ? "+"
                     : iConnection.Operation == Operation::Disconnect ? "-"
                                                                      : "=";
  return sign + std::to_string(iConnection.Target) + ":" + FormatMatrixSources(iConnection.Sources);
}

std::vector<std::string> Texts(const std::vector<TEmberPlusMatrixConnection>& iConnections)
{
  std::vector<std::string> texts;
  for (const auto& connection : iConnections)
    texts.push_back(Text(connection));
  return texts;
}

}  // namespace

TEST(EmberPlusMatrixTexts, TheStateListsTargetsWithSourcesInOrder)
{
  TGlowTree tree;
  auto& matrix = tree.RootNode().AddMatrixWithNumber(1, "matrix");
  TMatrixStateText state;
  const auto change = [&](const EmberPlus::GlowConnection& iConnection) {
    matrix.ReadGlowConnection(iConnection);
    state.UpdateTarget(matrix, iConnection.Target);
  };
  EXPECT_EQ(state.Text(), "");
  change({2, {5, 1}});
  change({1, {3}});
  EXPECT_EQ(state.Text(), "1:3 2:1,5");
  EXPECT_EQ(FormatMatrixSources(matrix.GetSourcesOfTarget(2)), "1,5");
  change({2, {1, 5}, Operation::Disconnect});
  EXPECT_EQ(state.Text(), "1:3");
  EXPECT_EQ(FormatMatrixSources(matrix.GetSourcesOfTarget(2)), "");
  change({1, {4}, Operation::Connect});
  EXPECT_EQ(state.Text(), "1:3,4");
}

TEST(EmberPlusMatrixTexts, WholeMatrixSetTexts)
{
  const struct {
    const char* text;
    std::vector<std::string> connections;
  } cases[] = {
      {"+1:2,3 -4:5 6:", {"+1:2,3", "-4:5", "=6:"}},
      {"  2:7  ", {"=2:7"}},
      {"x 2:1 -3 +", {"=2:1"}},  // parts without target and colon are skipped
      {"a1:2b", {"=1:2"}},       // the form is searched inside a part
      {"-3", {}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Texts(ParseMatrixSetText(c.text)), c.connections) << c.text;
  EXPECT_THROW(ParseMatrixSetText("1:99999999999"), std::runtime_error);
}

TEST(EmberPlusMatrixTexts, TargetSetTexts)
{
  const struct {
    const char* text;
    std::string connection;  // "none" when nothing is sent
  } cases[] = {
      {"-3", "-4:3"}, {"+1,7", "+4:1,7"}, {"2,5", "=4:2,5"}, {"", "=4:"}, {"   ", "=4:"},
      {" 9 ", "=4:9"}, {"letters", "none"}, {"1:2", "none"}, {"1,,2", "none"},
  };
  for (const auto& c : cases) {
    const auto connection = ParseMatrixTargetSetText(c.text, 4);
    EXPECT_EQ(connection ? Text(*connection) : "none", c.connection) << c.text;
  }
}
