#include "Classes/CrashReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <latch>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Classes/CrashReportWriter.h"
#include "Classes/ReadFile.h"
#include "Classes/Sanitizers.h"
#include "Classes/SimpleThread.h"
#include "Classes/ThreadNames.h"
#include "Classes/Tools.h"
#include "TempFolder.h"

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string CrashingThreadName = "CrashProbe Studio A Console";  // longer than the OS keeps
const std::string WaitingThreadName = "KeepaliveTimer Studio B Desk";

std::vector<std::filesystem::path> Reports(const TempFolder& iFolder)
{
  std::vector<std::filesystem::path> reports;
  for (const auto& entry : std::filesystem::directory_iterator(iFolder.Path()))
    if (entry.path().filename().string().starts_with("bugreport-"))
      reports.push_back(entry.path());
  return reports;
}

std::string OnlyReport(const TempFolder& iFolder)
{
  const auto reports = Reports(iFolder);
  if (reports.size() != 1)
    throw std::runtime_error("expected one report, found " + std::to_string(reports.size()));
  return ReadWholeFile(reports.front().string());
}

// A named thread that only waits, started and named once the constructor returns.
class TWaitingThread {
public:
  TWaitingThread()
    : fThread(false, TSimpleThread::TControlledProc([this](TSimpleThread::TControl& iThread) {
        fRunning.count_down();
        while (!iThread.Terminated())
          iThread.WaitForEvent(1000);
      }), WaitingThreadName)
  {
    fRunning.wait();
  }

private:
  std::latch fRunning{1};
  TSimpleThread fThread;
};

// Runs iCrash in a child process with reports installed into iFolder, beside a second named thread
// that only waits; returns the child's wait status. The child leaves no core dump behind.
int RunCrashingChild(const TempFolder& iFolder, const std::function<void()>& iCrash)
{
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);
    InstallCrashReports(iFolder.Path().string());
    const TWaitingThread waiting;
    iCrash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

void CrashInNamedThread(std::function<void()> iFault)
{
  TSimpleThread crashing(false, [fault = std::move(iFault)] { fault(); }, CrashingThreadName);
  crashing.Terminate();
}

volatile int gRecursionLimit = -1;  // never reached, so the compiler keeps the recursion

int RecurseWithoutEnd(int iDepth)
{
  volatile char frame[512];
  frame[0] = static_cast<char>(iDepth);
  if (iDepth == gRecursionLimit)
    return 0;
  return RecurseWithoutEnd(iDepth + 1) + frame[0];
}

void ExpectKilledBy(int iStatus, int iSignal)
{
  ASSERT_TRUE(WIFSIGNALED(iStatus)) << "the child ended normally with exit code " << WEXITSTATUS(iStatus);
  EXPECT_EQ(WTERMSIG(iStatus), iSignal);
}

void ExpectCommonReportParts(const std::string& iReport, const std::string& iThreadName)
{
  EXPECT_THAT(iReport, HasSubstr("program           : Orvalix " + GetVersionString(true, true) + "\n"));
  EXPECT_THAT(iReport, ContainsRegex("date/time         : [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
  EXPECT_THAT(iReport, ContainsRegex("\nthread            : [0-9]+ \"" + iThreadName + "\"\n"));
  EXPECT_THAT(iReport, HasSubstr("\nReason            : "));
  // Every named thread, and the main thread, which the program never named.
  EXPECT_THAT(iReport, ContainsRegex("\n  [0-9]+ \"" + WaitingThreadName + "\"\n"));
  EXPECT_THAT(iReport, ContainsRegex("\n  [0-9]+ \\(main thread\\)\n"));
  EXPECT_THAT(iReport, ContainsRegex("backtrace of the thread:\n.+\\[0x[0-9a-f]+\\]\n"));
}

#define SKIP_WHERE_SANITIZER_OWNS_SIGNALS()                                          \
  if (SanitizerOwnsFatalSignals)                                                     \
  GTEST_SKIP() << "the sanitizer handles fatal signals with its own report"

}  // namespace

TEST(CrashReport, FatalSignalWritesReportAndEndsWithTheSignal)
{
  SKIP_WHERE_SANITIZER_OWNS_SIGNALS();
  const struct {
    const char* name;
    std::function<void()> fault;
    int signal;
    std::string exception;
  } cases[] = {
      {"null pointer", [] {
         volatile int* volatile target = nullptr;  // the compiler can neither see it is null nor drop the write
         *target = 1;
       }, SIGSEGV,
       "Segmentation fault (SIGSEGV) at address 0x0000000000000000"},
      // Only an alternate signal stack lets the handler run on an exhausted stack.
      {"stack overflow", [] { RecurseWithoutEnd(0); }, SIGSEGV, "Segmentation fault (SIGSEGV) at address 0x"},
      {"abort", [] { std::abort(); }, SIGABRT, "Aborted (SIGABRT)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ExpectKilledBy(RunCrashingChild(folder, [&] { CrashInNamedThread(c.fault); }), c.signal);
    const std::string report = OnlyReport(folder);
    EXPECT_THAT(report, HasSubstr("exception         : " + c.exception));
    ExpectCommonReportParts(report, CrashingThreadName);
  }
}

TEST(CrashReport, ReportListsExceptionsThatThreadsCaughtEarlier)
{
  SKIP_WHERE_SANITIZER_OWNS_SIGNALS();
  TempFolder folder;
  ExpectKilledBy(RunCrashingChild(folder, [] {
                   TSimpleThread(false, [] { throw std::runtime_error("Device gone"); }, "UpdateQueue Studio A");
                   std::raise(SIGSEGV);
                 }),
                 SIGSEGV);
  EXPECT_THAT(OnlyReport(folder), HasSubstr("\n  Exception in thread \"UpdateQueue Studio A\": Device gone\n"));
}

TEST(CrashReport, UncaughtExceptionWritesOneReportAndAborts)
{
  TempFolder folder;
  const int status = RunCrashingChild(folder, [] {
    std::thread plain([] {
      NameThread(::pthread_self(), ::gettid(), CrashingThreadName);
      throw std::runtime_error("Mixer desk gone");
    });
    plain.join();
  });
  ExpectKilledBy(status, SIGABRT);
  const std::string report = OnlyReport(folder);  // and none more for the SIGABRT that follows
  EXPECT_THAT(report, HasSubstr("exception         : Uncaught exception: Mixer desk gone\n"));
  ExpectCommonReportParts(report, CrashingThreadName);
}

TEST(CrashReport, RequestedReportKeepsTheProgramRunning)
{
  TempFolder folder;
  InstallCrashReports(folder.Path().string());
  const TWaitingThread waiting;

  // Two in the same second get names of their own.
  const std::string first = CreateBugReport("Operator asked for it");
  const std::string second = CreateBugReport("");
  EXPECT_NE(first, second);
  EXPECT_EQ(std::filesystem::path(first).parent_path(), folder.Path());
  EXPECT_THAT(std::filesystem::path(first).filename().string(), ContainsRegex("^bugreport-[0-9]{14}(-[0-9]+)?\\.txt$"));
  EXPECT_EQ(Reports(folder).size(), 2u);

  const std::string report = ReadWholeFile(first);
  EXPECT_THAT(report, HasSubstr("exception         : Bug report requested\n"));
  EXPECT_THAT(report, HasSubstr("\nReason            : Operator asked for it\n"));
  EXPECT_THAT(report, ContainsRegex("\nthread            : [0-9]+ \\(main thread\\)\n"));
  EXPECT_THAT(report, ContainsRegex("\n  [0-9]+ \"" + WaitingThreadName + "\"\n"));
  EXPECT_THAT(report, Not(HasSubstr("(in use)")));
}

TEST(CrashReport, FileStampIsTheCalendarDateAndTime)
{
  const struct {
    int64_t seconds;
    const char* stamp;
  } cases[] = {
      {0, "19700101000000"},
      {951868799, "20000229235959"},   // leap day of a century divisible by 400
      {4107542400, "21000301000000"},  // 2100 has no 29 February
      {-1, "19691231235959"},
  };
  for (const auto& c : cases) {
    char stamp[14];
    FormatFileStamp(c.seconds, stamp);
    EXPECT_EQ(std::string(stamp, sizeof stamp), c.stamp) << c.seconds;
  }
}
