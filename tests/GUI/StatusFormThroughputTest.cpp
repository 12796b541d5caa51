#include "GUI/SimpleMQVCLReceiver.h"
#include "GUI/StatusFormTestBed.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <thread>

// Measures a status window with 10,000 parameters of one connection: the time it takes to open
// and show, and the GUI thread's share of one core while the connection changes 10,000 parameters
// per second, beside a receiver that takes the same flood and does nothing. The figures go to the
// test output; bench/README.md keeps them.

namespace {

constexpr char Desk[] = "desk1";
constexpr int ParameterCount = 10000;
constexpr int ChangesPerSecond = 10000;
constexpr int FloodSeconds = 3;

double ThreadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::string PathOf(int iIndex) { return "channel/" + std::to_string(iIndex % ParameterCount + 1) + "/label"; }

// The GUI thread's share of one core while every parameter changes once per second, paced in
// batches every 10 ms; done() tells when the last change has been taken in.
template <class TDone>
double GuiShareDuringFlood(TStatusFormTestBed& ioBed, int64_t& ioSeq, TDone iDone)
{
  constexpr int Batches = FloodSeconds * 100;
  constexpr int PerBatch = ChangesPerSecond / 100;
  const int64_t firstSeq = ioSeq;
  ioSeq += int64_t(Batches) * PerBatch;
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuMs();
  std::thread publisher([&] {
    for (int batch = 0; batch < Batches; ++batch) {
      std::this_thread::sleep_until(wallStart + std::chrono::milliseconds(10 * batch));
      for (int i = 0; i < PerBatch; ++i) {
        const int n = batch * PerBatch + i;
        ioBed.PublishState(Desk, PathOf(n), TParameterValue("Take " + std::to_string(n)), firstSeq + n + 1);
      }
    }
  });
  const bool done = QTest::qWaitFor([&] { return iDone(ioSeq); }, 60000);
  QCoreApplication::processEvents();  // the last refresh's paint
  const double cpuMs = ThreadCpuMs() - cpuStart;
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  publisher.join();
  EXPECT_TRUE(done);
  return cpuMs / wallMs;
}

}  // namespace

TEST(StatusFormThroughputTest, TenThousandParameters)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", ParameterCount));
  int64_t seq = 0;

  // Baseline: the same flood into a receiver on the GUI thread whose handler does nothing.
  double baseline = 0;
  {
    TSimpleMQVCLReceiver receiver(bed.Engine->MessageBus());
    int64_t lastSeq = 0;
    receiver.SubscribeData<TParameterStateChangeMessage>(
        [&](TSimpleMQReceiver&, const TParameterStateChangeMessage& iMessage) { lastSeq = iMessage.State.UpdateSeq; });
    baseline = GuiShareDuringFlood(bed, seq, [&](int64_t iLast) { return lastSeq == iLast; });
  }

  QElapsedTimer opening;
  opening.start();
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const double openMs = double(opening.nsecsElapsed()) / 1e6;
  ASSERT_EQ(bed.Model().rowCount(), ParameterCount);

  const auto shown = [&](int64_t iLast) {
    const TParameterNodeData* data = bed.Model().NodeData(bed.Model().IndexOfParameter(PathOf(int(iLast - 1))));
    return data && data->State.UpdateSeq == iLast;
  };
  // Sorted by "Updated" (the initial sort), every refresh moves the changed rows to the top.
  const double byUpdated = GuiShareDuringFlood(bed, seq, shown);
  // Sorted by "Parameter", the rows stay and only the changed ones are repainted.
  bed.Tree().header()->setSortIndicator(TParameterTreeModel::colParameter, Qt::AscendingOrder);
  const double byParameter = GuiShareDuringFlood(bed, seq, shown);

  std::printf("Status window with %d parameters: opened and shown in %.0f ms; GUI thread share of one core at "
              "%d changes/s: %.1f%% sorted by Updated, %.1f%% sorted by Parameter, %.1f%% for a receiver with an "
              "empty handler\n",
              ParameterCount, openMs, ChangesPerSecond, byUpdated * 100, byParameter * 100, baseline * 100);
}
