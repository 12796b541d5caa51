#include "Classes/FormPlacement.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FormPlacement, BoundsOnlyOnAnAttachedMonitor)
{
  TIniFile ini;
  SaveFormPlacement(ini, "MainForm", {1930, 10, 800, 600}, true);
  EXPECT_EQ(ini.GetText(), "[MainForm]\nLeft=1930\nTop=10\nWidth=800\nHeight=600\nMaximized=1\n");

  const TScreenRect current{0, 0, 640, 480};
  const std::vector<TScreenRect> twoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  const std::vector<TScreenRect> oneMonitor = {{0, 0, 1920, 1080}};
  const std::vector<TScreenRect> farAway = {{-5000, -5000, 100, 100}};

  TFormPlacementChange change = LoadFormPlacement(ini, "MainForm", current, twoMonitors, false);
  EXPECT_TRUE(change.MoveTo);
  EXPECT_EQ(change.Bounds.Left, 1930);
  EXPECT_TRUE(change.Maximize);

  change = LoadFormPlacement(ini, "MainForm", current, farAway, false);
  EXPECT_FALSE(change.MoveTo);  // its monitor is gone: stays where it is, still maximised
  EXPECT_TRUE(change.Maximize);

  ini.SetText("[Touching]\nLeft=1920\nTop=1080\nWidth=10\nHeight=10\n[Partial]\nLeft=5\n");
  EXPECT_TRUE(LoadFormPlacement(ini, "Touching", current, oneMonitor, false).MoveTo);  // edges count
  change = LoadFormPlacement(ini, "Partial", current, oneMonitor, true);
  EXPECT_EQ(change.Bounds.Left, 5);
  EXPECT_EQ(change.Bounds.Width, 640);
  EXPECT_TRUE(change.Maximize);  // the default stands for a missing key
  change = LoadFormPlacement(ini, "Missing", current, oneMonitor, true);
  EXPECT_FALSE(change.MoveTo);
  EXPECT_TRUE(change.Maximize);
}
