/*
 * Checks how a thread's name reaches the operating system, cut to fit, and a process-wide table,
 * whole. The first test feeds names straight to the cutting function. The second runs a live
 * thread and takes turns with it through counters: the thread records its name, the test renames
 * it, the thread records again.
 */
#include "Classes/ThreadNames.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include "Classes/SimpleThread.h"
#include "TestCounter.h"

namespace {

std::string OSNameOfCurrentThread()
{
  // Room for fifteen bytes and the closing NUL, the Linux limit; zero-filled, so a failed call
  // yields an empty text.
  char name[16] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  return name;
}

}  // namespace

TEST(ThreadNames, OSNameKeepsFifteenBytesAndWholeCharacters)
{
  // "PollTimer abcd" takes 14 bytes and é two more, 16 in total, so the whole character goes
  // rather than half of it.
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"DispatchThread", "DispatchThread"},
      {"UpdateQueue abc", "UpdateQueue abc"},            // exactly 15 bytes
      {"ThreadSimpleMQReceiver", "ThreadSimpleMQR"},
      {"PollTimer abcd\xC3\xA9", "PollTimer abcd"},      // é would straddle the limit
      {"UpdateQueue a\xE2\x82\xAC", "UpdateQueue a"},    // so would €
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OSThreadName(c.name), c.expected) << c.name;
}

TEST(ThreadNames, ThreadCarriesTruncatedOSNameAndWholeNameInTable)
{
  const std::string longName = "KeepaliveTimer Studio A Console";
  const std::string newName = "ConnectThread Studio B (Desk)";
  // Declared before the thread, which captures them by reference, so they are destroyed after it.
  TestCounter named, renamed, checked;
  pid_t threadID = 0;
  std::string osName, tableName, currentName, osRenamed, tableRenamed;

  auto thread = std::make_unique<TSimpleThread>(
      false,
      TSimpleThread::TControlledProc([&](TSimpleThread::TControl& iThread) {
        threadID = ::gettid();
        osName = OSNameOfCurrentThread();
        tableName = ThreadNameTable()[threadID];
        currentName = CurrentThreadName();
        named.Add();
        renamed.WaitFor(1);
        osRenamed = OSNameOfCurrentThread();
        tableRenamed = ThreadNameTable()[threadID];
        checked.Add();
        // Stays alive until told to end, so the rename meets a running thread.
        while (!iThread.Terminated())
          iThread.WaitForEvent(60000);
      }),
      longName);

  ASSERT_TRUE(named.WaitFor(1));
  thread->SetThreadName(newName);
  renamed.Add();
  ASSERT_TRUE(checked.WaitFor(1));

  EXPECT_EQ(osName, "KeepaliveTimer ");
  EXPECT_EQ(tableName, longName);
  EXPECT_EQ(currentName, longName);
  EXPECT_EQ(osRenamed, "ConnectThread S");
  EXPECT_EQ(tableRenamed, newName);

  thread.reset();
  EXPECT_EQ(ThreadNameTable().count(threadID), 0u);
}
