#include "Classes/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "Classes/AtomicFile.h"
#include "Classes/CrashReportWriter.h"
#include "Classes/Sanitizers.h"
#include "Classes/ThreadNames.h"
#include "Classes/Tools.h"

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int MaxFrames = 64;
constexpr size_t KeptExceptions = 8;
constexpr size_t MaxExceptionLine = 240;
constexpr int MaxFilesPerSecond = 100;

struct TExceptionLine {
  std::array<char, MaxExceptionLine> Text;
  size_t Length = 0;
};

// Everything a fatal-signal handler reads is prepared here beforehand. Never freed: a thread may
// still crash while the process exits.
struct TReportState {
  std::string Header;           // program and version
  char Folder[PATH_MAX] = {};   // with a trailing "/"
  std::mutex ExceptionsLock;
  std::array<TExceptionLine, KeptExceptions> Exceptions;
  size_t ExceptionCount = 0;    // lines ever kept; the ring holds the last KeptExceptions
  std::mutex RequestLock;       // one on-request report at a time, so two never pick one name
};

std::atomic<TReportState*> gState = nullptr;  // set once, by the first InstallCrashReports
TReportState& State() { return *gState.load(std::memory_order_acquire); }
std::atomic<bool> gSignalHandlersInstalled = false;
// The thread writing a report on a fatal error; a second one waits instead of ending the process
// under it, and a fault inside the report itself ends the process at once.
std::atomic<pid_t> gFatalReportOwner = 0;

size_t AlternateStackSize()
{
  return 64 * 1024 + SIGSTKSZ;
}

// What happened, for the "exception" line.
struct TEvent {
  std::string_view What;
  const void* Address = nullptr;  // of a memory or instruction fault
  bool HasAddress = false;
  std::string_view Reason;
};

void WriteThread(TCrashReportWriter& ioWriter, pid_t iThreadID, std::string_view iName, bool iNamed)
{
  ioWriter.Number(static_cast<uint64_t>(iThreadID));
  if (iNamed)
    ioWriter.Text(" \"").Text(iName).Text("\"");
  else
    ioWriter.Text(iThreadID == ::getpid() ? " (main thread)" : " (unnamed)");
}

// Writes one thread, or every named one, while the table is held.
struct TThreadListing {
  TCrashReportWriter& Writer;
  pid_t Only = 0;  // 0: every thread, each on a line of its own
  bool Found = false;
};

void WriteNamedThread(void* iContext, pid_t iThreadID, std::string_view iName)
{
  auto& listing = *static_cast<TThreadListing*>(iContext);
  if (listing.Only == 0) {
    WriteThread(listing.Writer.Text("  "), iThreadID, iName, true);
    listing.Writer.Text("\n");
    listing.Found |= iThreadID == ::getpid();
  } else if (iThreadID == listing.Only) {
    WriteThread(listing.Writer, iThreadID, iName, true);
    listing.Found = true;
  }
}

void WriteCurrentThread(TCrashReportWriter& ioWriter)
{
  TThreadListing listing{ioWriter, ::gettid()};
  VisitThreadNamesWithoutBlocking(WriteNamedThread, &listing);
  if (!listing.Found)
    WriteThread(ioWriter, listing.Only, {}, false);
}

void WriteThreads(TCrashReportWriter& ioWriter)
{
  TThreadListing listing{ioWriter};
  if (!VisitThreadNamesWithoutBlocking(WriteNamedThread, &listing))
    ioWriter.Text("  (the table of thread names is in use)\n");
  // The main thread is in the table only when the program named it; it is listed either way.
  if (!listing.Found) {
    WriteThread(ioWriter.Text("  "), ::getpid(), {}, false);
    ioWriter.Text("\n");
  }
}

void WriteThreadExceptions(TCrashReportWriter& ioWriter)
{
  if (!TryLockBriefly(State().ExceptionsLock)) {
    ioWriter.Text("  (in use)\n");
    return;
  }
  std::lock_guard lock(State().ExceptionsLock, std::adopt_lock);
  const size_t count = std::min(State().ExceptionCount, KeptExceptions);
  if (count == 0)
    ioWriter.Text("  (none)\n");
  for (size_t i = State().ExceptionCount - count; i < State().ExceptionCount; ++i) {
    const TExceptionLine& line = State().Exceptions[i % KeptExceptions];
    ioWriter.Text("  ").Text(std::string_view(line.Text.data(), line.Length)).Text("\n");
  }
}

void WriteReport(TCrashReportWriter& ioWriter, const TEvent& iEvent, void* const* iFrames, int iFrameCount)
{
  ioWriter.Text(State().Header);
  ioWriter.Text("date/time         : ").DateTime(LocalSecondsNow()).Text("\n");
  ioWriter.Text("process ID        : ").Number(static_cast<uint64_t>(::getpid())).Text("\n");
  ioWriter.Text("exception         : ").Text(iEvent.What);
  if (iEvent.HasAddress)
    ioWriter.Text(" at address 0x").Number(reinterpret_cast<uintptr_t>(iEvent.Address), 16, 2 * sizeof(void*));
  ioWriter.Text("\nthread            : ");
  WriteCurrentThread(ioWriter);
  ioWriter.Text("\nReason            : ").Text(iEvent.Reason).Text("\n");
  ioWriter.Text("\nthreads:\n");
  WriteThreads(ioWriter);
  ioWriter.Text("\nexceptions caught on threads (latest last):\n");
  WriteThreadExceptions(ioWriter);
  ioWriter.Text("\nbacktrace of the thread:\n").Backtrace(iFrames, iFrameCount);
  ioWriter.Flush();
}

// The folder, "bugreport-", the time stamp, "-n" from the second file of one second on, ".txt".
bool MakeReportFileName(std::string_view iFolder, int64_t iLocalSeconds, int iNumber, char (&oPath)[PATH_MAX])
{
  if (iFolder.empty())
    return false;
  char stamp[14];
  FormatFileStamp(iLocalSeconds, stamp);
  char number[16] = "-";
  const char* numberEnd = iNumber > 1 ? std::to_chars(number + 1, number + sizeof number, iNumber).ptr : number;
  const std::string_view parts[] = {iFolder, "bugreport-", std::string_view(stamp, sizeof stamp),
                                    std::string_view(number, static_cast<size_t>(numberEnd - number)), ".txt"};
  size_t length = 0;
  for (const auto part : parts) {
    if (length + part.size() >= sizeof oPath)
      return false;
    std::memcpy(oPath + length, part.data(), part.size());
    length += part.size();
  }
  oPath[length] = '\0';
  return true;
}

// A new report file for a fatal error, readable by the user only; stderr when none can be made.
int OpenFatalReportFile()
{
  const int64_t now = LocalSecondsNow();
  char path[PATH_MAX];
  for (int number = 1; number <= MaxFilesPerSecond && MakeReportFileName(State().Folder, now, number, path); ++number) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
      return fd;
    if (errno != EEXIST)
      break;
  }
  return STDERR_FILENO;
}

void WriteFatalReport(const TEvent& iEvent)
{
  void* frames[MaxFrames];
  const int frameCount = ::backtrace(frames, MaxFrames);
  const int fd = OpenFatalReportFile();
  {
    TCrashReportWriter writer(fd);
    WriteReport(writer, iEvent, frames, frameCount);
  }
  if (fd != STDERR_FILENO) {
    ::fsync(fd);
    ::close(fd);
  }
}

enum class TClaim { Mine, Nested, Other };

TClaim ClaimFatalReport()
{
  const pid_t self = ::gettid();
  pid_t owner = 0;
  if (gFatalReportOwner.compare_exchange_strong(owner, self))
    return TClaim::Mine;
  return owner == self ? TClaim::Nested : TClaim::Other;
}

// Gives the thread that writes its report time to end the process; ends it here if it does not.
void WaitForOtherReport()
{
  for (int i = 0; i < 100; ++i) {
    const timespec pause{0, 100'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

std::string_view SignalDescription(int iSignal)
{
  switch (iSignal) {
    case SIGSEGV: return "Segmentation fault (SIGSEGV)";
    case SIGBUS: return "Bus error (SIGBUS)";
    case SIGFPE: return "Floating-point exception (SIGFPE)";
    case SIGILL: return "Illegal instruction (SIGILL)";
    case SIGABRT: return "Aborted (SIGABRT)";
    default: return "Fatal signal";
  }
}

void RestoreDefaultAction(int iSignal)
{
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(iSignal, &action, nullptr);
}

void OnFatalSignal(int iSignal, siginfo_t* iInfo, void*)
{
  switch (ClaimFatalReport()) {
    case TClaim::Mine: {
      // si_code > 0: the kernel raised it for a fault, and si_addr is the faulting address.
      const bool fault = iSignal != SIGABRT && iInfo && iInfo->si_code > 0;
      WriteFatalReport({SignalDescription(iSignal), fault ? iInfo->si_addr : nullptr, fault, {}});
      break;
    }
    case TClaim::Other:
      WaitForOtherReport();
      break;
    case TClaim::Nested:
      break;
  }
  // The signal stays blocked until the handler returns, and is then delivered with its default
  // action; a fault would also simply recur.
  RestoreDefaultAction(iSignal);
  ::raise(iSignal);
}

std::string DescribeUncaughtException()
{
  const std::exception_ptr current = std::current_exception();
  if (!current)
    return "Program terminated without an exception";
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return std::string("Uncaught exception: ") + e.what();
  } catch (...) {
    return "Uncaught exception of unknown type";
  }
}

[[noreturn]] void OnTerminate()
{
  if (ClaimFatalReport() == TClaim::Mine)
    WriteFatalReport({DescribeUncaughtException(), nullptr, false, {}});
  // The SIGABRT handler writes no second report: this thread owns it (or another thread, whose
  // report is then awaited).
  std::abort();
}

void InstallSignalHandlers()
{
  if (gSignalHandlersInstalled.exchange(true))
    return;
  [[maybe_unused]] static const auto* installingThreadStack = new TCrashSignalStack;  // for the whole run
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal : FatalSignals)
    ::sigaction(signal, &action, nullptr);
}

// What the handler must not do for the first time inside a signal handler: loading the unwinder
// library on the first backtrace allocates, and so does creating the thread-name table.
void PrepareForSignalHandler()
{
  void* frame[1];
  ::backtrace(frame, 1);
  VisitThreadNamesWithoutBlocking([](void*, pid_t, std::string_view) {}, nullptr);
  UpdateLocalTimeOffset();
}

}  // namespace

void InstallCrashReports(const std::string& iFolder)
{
  if (!gState) {
    auto* state = new TReportState;
    state->Header = "Tessaline Orvaleth bug report\nprogram           : Orvalix " + GetVersionString(true, true) + "\n";
    gState = state;
  }
  std::string folder = iFolder;
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  // A folder too long for a path leaves reports on stderr rather than in some other folder.
  const size_t length = folder.size() < sizeof State().Folder ? folder.size() : 0;
  std::memcpy(State().Folder, folder.data(), length);
  State().Folder[length] = '\0';

  PrepareForSignalHandler();
  std::set_terminate(OnTerminate);
  if (!SanitizerOwnsFatalSignals)
    InstallSignalHandlers();
}

std::string CreateBugReport(std::string_view iReason)
{
  if (!gState)
    throw std::runtime_error("Crash reports are not installed.");
  std::lock_guard lock(State().RequestLock);
  UpdateLocalTimeOffset();
  void* frames[MaxFrames];
  const int frameCount = ::backtrace(frames, MaxFrames);
  std::string report;
  {
    TCrashReportWriter writer(report);
    WriteReport(writer, {"Bug report requested", nullptr, false, iReason}, frames, frameCount);
  }
  const int64_t now = LocalSecondsNow();
  char path[PATH_MAX];
  for (int number = 1; number <= MaxFilesPerSecond && MakeReportFileName(State().Folder, now, number, path); ++number) {
    if (!std::filesystem::exists(path)) {
      WriteFileAtomically(path, report, true);
      return path;
    }
  }
  throw std::runtime_error(std::string("Cannot create a bug report in \"") + State().Folder + "\".");
}

void RememberThreadException(std::string_view iLine)
{
  if (!gState)
    return;
  std::lock_guard lock(State().ExceptionsLock);
  TExceptionLine& line = State().Exceptions[State().ExceptionCount % KeptExceptions];
  line.Length = std::min(iLine.size(), line.Text.size());
  std::memcpy(line.Text.data(), iLine.data(), line.Length);
  ++State().ExceptionCount;
}

TCrashSignalStack::TCrashSignalStack()
{
  if (!gSignalHandlersInstalled.load())
    return;
  fStack = std::malloc(AlternateStackSize());
  if (!fStack)
    return;
  stack_t ours{};
  ours.ss_sp = fStack;
  ours.ss_size = AlternateStackSize();
  if (::sigaltstack(&ours, &fPrevious) != 0) {
    std::free(fStack);
    fStack = nullptr;
  }
}

TCrashSignalStack::~TCrashSignalStack()
{
  if (!fStack)
    return;
  ::sigaltstack(&fPrevious, nullptr);
  std::free(fStack);
}
