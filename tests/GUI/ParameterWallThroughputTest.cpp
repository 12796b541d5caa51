#include "GUI/ParameterWall.h"

#include <gtest/gtest.h>

#include <QTest>

#include <time.h>

#include <cstdio>
#include <functional>
#include <string>

// Measures the GUI thread's CPU time per state change on a shown 64 x 64 wall with labels, each
// change painted on the screen at once: the wall's own path (the one tile redrawn into its picture,
// the picture copied) beside a full redraw of every tile per change. The figures go to the test
// output; bench/README.md keeps them.

namespace {

double ThreadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// GUI-thread milliseconds per change for iCount changes, each followed by iBeforePaint and a paint.
double MsPerChange(TParameterWall& ioWall, int iCount, const std::function<void()>& iBeforePaint)
{
  const double start = ThreadCpuMs();
  for (int i = 0; i < iCount; ++i) {
    TParameterState state;
    state.CurrentValue = TParameterValue(i % 2 == 0);
    state.ValueKnown = true;
    ioWall.ParameterStateReceived("logic/" + std::to_string(i % 4095 + 1), state);
    iBeforePaint();
    ioWall.repaint();
  }
  return (ThreadCpuMs() - start) / iCount;
}

}  // namespace

TEST(ParameterWallThroughputTest, GuiThreadTimePerStateChange)
{
  TParameterWall wall(nullptr, 64, 64, "desk1");
  for (int index = 1; index < 4096; ++index)
    wall.SetParameter(index, "logic/" + std::to_string(index));
  wall.resize(800, 800);
  wall.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
  wall.repaint();
  ASSERT_TRUE(wall.WallLabels());

  const double tile = MsPerChange(wall, 1000, [] {});
  // Assigning a tile anew marks the whole picture stale, as a resize does.
  const double full = MsPerChange(wall, 50, [&] { wall.SetParameter(0, "logic/0"); });
  std::printf("GUI thread per state change on a 64 x 64 wall of 800 x 800 pixels: one tile redrawn %.3f ms, "
              "whole wall redrawn %.3f ms (ratio %.1f)\n",
              tile, full, full / tile);
}
