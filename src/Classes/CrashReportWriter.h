#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The pieces a crash report is written with. A report of a fatal signal is written from the signal
// handler, so everything here that the handler uses allocates nothing, takes no lock that it may
// wait on and calls only functions that are safe in a signal handler (write(2), nanosleep(2)).

// Takes a lock, trying for a short while (about 50 ms) instead of waiting on it: the thread that
// holds it may be the stopped one. False when it stayed taken.
template <class TLock>
bool TryLockBriefly(TLock& ioLock);

// Text into a file descriptor through a fixed buffer, or (outside a signal handler) into a string.
class TCrashReportWriter {
public:
  explicit TCrashReportWriter(int iFd) : fFd(iFd) {}
  explicit TCrashReportWriter(std::string& oText) : fText(&oText) {}
  ~TCrashReportWriter() { Flush(); }
  TCrashReportWriter(const TCrashReportWriter&) = delete;
  TCrashReportWriter& operator=(const TCrashReportWriter&) = delete;

  TCrashReportWriter& Text(std::string_view iText);
  // iValue in base 10 or 16 (upper-case digits), zero-padded to iMinDigits.
  TCrashReportWriter& Number(uint64_t iValue, int iBase = 10, int iMinDigits = 1);
  // "yyyy-mm-dd hh:nn:ss" of a count of seconds since 1970 in local time.
  TCrashReportWriter& DateTime(int64_t iLocalSeconds);
  // One line per return address: the module, the offset in it and the address.
  TCrashReportWriter& Backtrace(void* const* iFrames, int iCount);

  void Flush();

private:
  int fFd = -1;
  std::string* fText = nullptr;
  char fBuffer[512];
  size_t fUsed = 0;
};

// "yyyymmddhhnnss" of a count of seconds since 1970 in local time, as report file names carry it.
void FormatFileStamp(int64_t iLocalSeconds, char (&oStamp)[14]);

// Local time now as seconds since 1970, for a signal handler: the clock plus the offset from UTC
// that UpdateLocalTimeOffset last found (the handler cannot ask the time-zone rules).
int64_t LocalSecondsNow();
// Reads the current offset of local time from UTC; called outside signal handlers.
void UpdateLocalTimeOffset();

// --- implementation of the template ---

#include <time.h>

template <class TLock>
bool TryLockBriefly(TLock& ioLock)
{
  constexpr int Attempts = 50;
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    if (ioLock.try_lock())
      return true;
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}
