/*
 * Checks how a TSimpleThread starts, is woken from a wait, reports an exception and ends, using
 * procedures that share the locals of the test body by reference. TestCounter objects carry the
 * handshakes between the two threads: one side adds, the other waits until the count is reached.
 * The waits inside the procedures last a minute while the limits checked are 30 seconds, so a
 * missed wake-up is told clearly from a slow machine.
 */
#include "Classes/SimpleThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "TestCounter.h"
#include "ThreadEnd.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SimpleThread, SuspendedThreadRunsOnlyOnceStarted)
{
  TestCounter runs;
  {
    TSimpleThread neverStarted(true, [&] { runs.Add(); }, "Idle");
  }
  EXPECT_EQ(runs.Value(), 0);

  TSimpleThread thread(true, [&] { runs.Add(); }, "Worker");
  thread.Start();
  EXPECT_TRUE(runs.WaitFor(1));
}

TEST(SimpleThread, SignalSentWhileBusyEndsTheNextWaitAtOnce)
{
  // The counters force the order busy, SignalEvent, signalled, WaitForEvent, so the signal is sent
  // before the procedure begins to wait.
  TestCounter busy, signalled, done;
  Clock::duration signalledWait{}, clearedWait{};
  TSimpleThread thread(
      false,
      TSimpleThread::TControlledProc([&](TSimpleThread::TControl& iThread) {
        busy.Add();
        signalled.WaitFor(1);
        auto start = Clock::now();
        iThread.WaitForEvent(60000);
        signalledWait = Clock::now() - start;
        start = Clock::now();
        iThread.WaitForEvent(20);  // the event was cleared by the previous wait
        clearedWait = Clock::now() - start;
        done.Add();
      }),
      "Worker");

  ASSERT_TRUE(busy.WaitFor(1));
  thread.SignalEvent();
  signalled.Add();
  ASSERT_TRUE(done.WaitFor(1));
  EXPECT_LT(signalledWait, 30s);  // a lost signal would wait the full minute
  EXPECT_GE(clearedWait, 20ms);
}

TEST(SimpleThread, FreeingWakesTheWaitAndEndsTheProcedure)
{
  TestCounter waiting;
  // A plain bool will do, as it is read only after reset() and the test counts on the destructor
  // waiting for the procedure.
  bool sawTerminated = false;
  auto thread = std::make_unique<TSimpleThread>(
      false,
      TSimpleThread::TControlledProc([&](TSimpleThread::TControl& iThread) {
        waiting.Add();
        while (!iThread.Terminated())
          iThread.WaitForEvent(60000);
        sawTerminated = true;
      }),
      "Worker");
  ASSERT_TRUE(waiting.WaitFor(1));

  const auto start = Clock::now();
  thread.reset();
  EXPECT_LT(Clock::now() - start, 30s);
  EXPECT_TRUE(sawTerminated);
}

TEST(SimpleThread, ExceptionOfTheProcedureIsReportedWithTheThreadName)
{
  testing::internal::CaptureStderr();
  {
    TSimpleThread thread(false, [] { throw std::runtime_error("device gone"); }, "ReadThread Desk");
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"ReadThread Desk\": device gone"), std::string::npos);
}

TEST(SimpleThread, FreedFromInsideItsOwnProcedure)
{
  TestCounter finished;
  std::atomic<pid_t> threadID = 0;
  std::unique_ptr<TSimpleThread> thread;
  // Created suspended so that the pointer is assigned before the procedure resets it; a thread
  // already running could find it still empty.
  thread = std::make_unique<TSimpleThread>(
      true,
      TSimpleThread::TControlledProc([&](TSimpleThread::TControl& iThread) {
        threadID = ::gettid();
        thread.reset();
        // The control stays valid for the rest of the procedure.
        const bool terminated = iThread.Terminated();
        iThread.WaitForEvent(60000);
        // Adds 0 if the control did not report termination, which makes the WaitFor(1) below fail.
        finished.Add(terminated ? 1 : 0);
      }),
      "Worker");
  thread->Start();
  ASSERT_TRUE(finished.WaitFor(1));
  EXPECT_TRUE(WaitForThreadEnd(threadID));
}
