#pragma once

#include <signal.h>

#include <string>
#include <string_view>

// Crash reports: a text file "bugreport-yyyymmddhhnnss.txt" in the data folder with the program's
// version, the date and time, what happened, the thread it happened on with its whole name, the
// names of the program's threads, the last exceptions that threads caught and went on, a backtrace
// of the failing thread and the "Reason" field.

// Installs the handlers, once at start-up after the data folder is fixed: a fatal signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) or an exception that nothing catches writes a report into
// iFolder (on stderr when no file can be made there) and then ends the process as the signal or
// std::terminate would. Calling it again only moves the folder. In a build with a sanitizer the
// sanitizer keeps the fatal signals for its own, better report.
void InstallCrashReports(const std::string& iFolder);

// Writes a report of the running program without ending it, for the operator's "Create Bug Report"
// command; iReason fills the "Reason" field. Returns the report's file name. Fails with
// std::runtime_error when reports are not installed or the file cannot be written.
std::string CreateBugReport(std::string_view iReason);

// Keeps the line of an exception that a thread caught before going on; the next report lists the
// last few of them.
void RememberThreadException(std::string_view iLine);

// Gives the calling thread an alternate signal stack while the object lives, so that a stack
// overflow on it is reported too (the handler cannot run on an exhausted stack). Does nothing
// while no handlers are installed. Every TSimpleThread holds one.
class TCrashSignalStack {
public:
  TCrashSignalStack();
  ~TCrashSignalStack();
  TCrashSignalStack(const TCrashSignalStack&) = delete;
  TCrashSignalStack& operator=(const TCrashSignalStack&) = delete;

private:
  void* fStack = nullptr;
  stack_t fPrevious{};
};
