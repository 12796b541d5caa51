#include "GUI/LogMessageTreeView.h"
#include "GUI/SimpleMQVCLReceiver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <time.h>

#include <cstdio>
#include <thread>

// Measures the GUI thread's CPU time per 1,000 log lines that come from the bus through the GUI
// receiver into a shown log view (painting included), beside the same path with a handler that
// does nothing. The figures go to the test output; bench/README.md keeps them.

namespace {

constexpr int EntryCount = 20000;

double ThreadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// GUI-thread milliseconds for EntryCount lines published from another thread as fast as it can.
template <class THandler>
double GuiMsForFlood(THandler iHandler)
{
  TSimpleMQBus bus;
  TSimpleMQVCLReceiver receiver(bus);
  int handled = 0;
  receiver.SubscribeData<TLogMessage>([&](TSimpleMQReceiver&, const TLogMessage& iMessage) {
    iHandler(iMessage);
    ++handled;
  });
  TSimpleMQThreadReceiver sender(bus);
  const TLogMessage line(TLogLevel::llInfo, "Desk 1", "Fader 3 opened by the operator");

  const double start = ThreadCpuMs();
  std::thread publisher([&] {
    for (int i = 0; i < EntryCount; ++i)
      sender.PublishData(line);
  });
  const bool done = QTest::qWaitFor([&] { return handled == EntryCount; }, 60000);
  QCoreApplication::processEvents();  // the last paint
  const double elapsed = ThreadCpuMs() - start;
  publisher.join();
  EXPECT_TRUE(done);
  return elapsed;
}

}  // namespace

TEST(LogViewThroughputTest, GuiThreadTimePerThousandEntries)
{
  const double baseline = GuiMsForFlood([](const TLogMessage&) {});

  TLogMessageTreeView view;
  view.resize(800, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const double logView = GuiMsForFlood([&](const TLogMessage& iMessage) { view.AddLog(iMessage, true); });
  EXPECT_EQ(view.Model().rowCount(), EntryCount);

  const double perThousand = logView * 1000 / EntryCount;
  const double baselinePerThousand = baseline * 1000 / EntryCount;
  std::printf("GUI thread per 1,000 log entries: log view %.2f ms, receiver with an empty handler %.2f ms "
              "(ratio %.1f); %d entries take %.0f ms of GUI time\n",
              perThousand, baselinePerThousand, perThousand / baselinePerThousand, EntryCount, logView);
}
