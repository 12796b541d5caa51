/*
 * Checks that a timer makes its first call without waiting for the interval, then repeats, and
 * that freeing it cuts a running wait short. The calls come while the test itself blocks, so a
 * TestCounter tells it when they have happened.
 */
#include "Classes/SimpleTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "TestCounter.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SimpleTimer, CallsAtOnceAndStopsPromptlyDuringAWait)
{
  TestCounter calls;
  auto timer = std::make_unique<TSimpleTimer>(60000, [&] { calls.Add(); }, "KeepaliveTimer Desk");
  ASSERT_TRUE(calls.WaitFor(1));  // well before the interval

  const auto start = Clock::now();
  timer.reset();
  EXPECT_LT(Clock::now() - start, 30s);
  EXPECT_EQ(calls.Value(), 1);
}

TEST(SimpleTimer, RepeatsAndGoesOnAfterACallbackRaises)
{
  TestCounter calls;
  testing::internal::CaptureStderr();
  {
    TSimpleTimer timer(
        1,
        [&] {
          calls.Add();
          // Only the first call raises, so a count of 3 means that two more calls followed the
          // exception.
          if (calls.Value() == 1)
            throw std::runtime_error("poll failed");
        },
        "PollTimer Desk");
    EXPECT_TRUE(calls.WaitFor(3));
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"PollTimer Desk\": poll failed"), std::string::npos);
}
