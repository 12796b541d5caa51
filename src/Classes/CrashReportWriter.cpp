/*
 * Gathers report text in a fixed buffer, which Flush empties into a file descriptor or a string.
 * Numbers and dates are built from calls to Text, so chained calls come out in order; a backtrace
 * to a descriptor goes around the buffer. Times come from the clock plus one shared offset, which
 * has to be found by UpdateLocalTimeOffset beforehand: until then they are UTC.
 */
#include "Classes/CrashReportWriter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace {

std::atomic<int64_t> gLocalTimeOffset{0};  // seconds east of UTC

struct TCivilTime {
  int Year, Month, Day, Hour, Minute, Second;
};

// Calendar arithmetic only: no time-zone rules, no locks.
TCivilTime CivilTimeOf(int64_t iSeconds)
{
  using namespace std::chrono;
  // Rounding down to the day keeps the time of day positive before 1970 too: -1 gives 1969-12-31
  // 23:59:59.
  const sys_seconds moment{seconds(iSeconds)};
  const auto day = floor<days>(moment);
  const year_month_day date(day);
  const hh_mm_ss time(moment - day);
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

}  // namespace

TCrashReportWriter& TCrashReportWriter::Text(std::string_view iText)
{
  while (!iText.empty()) {
    // Flush always leaves the buffer empty, so each round moves at least one byte: 600 bytes into
    // an empty buffer go as 512, then 88.
    if (fUsed == sizeof fBuffer)
      Flush();
    const size_t part = std::min(iText.size(), sizeof fBuffer - fUsed);
    std::copy_n(iText.data(), part, fBuffer + fUsed);
    fUsed += part;
    iText.remove_prefix(part);
  }
  return *this;
}

TCrashReportWriter& TCrashReportWriter::Number(uint64_t iValue, int iBase, int iMinDigits)
{
  // A 64-bit value needs at most 20 decimal or 16 hexadecimal digits, so to_chars has room enough
  // in both bases.
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, iValue, iBase).ptr;
  for (char* c = digits; c != end; ++c)
    if (*c >= 'a' && *c <= 'f')
      *c = static_cast<char>(*c - 'a' + 'A');
  for (int padding = iMinDigits - static_cast<int>(end - digits); padding > 0; --padding)
    Text("0");
  return Text(std::string_view(digits, static_cast<size_t>(end - digits)));
}

TCrashReportWriter& TCrashReportWriter::DateTime(int64_t iLocalSeconds)
{
  const TCivilTime t = CivilTimeOf(iLocalSeconds);
  Number(t.Year, 10, 4).Text("-").Number(t.Month, 10, 2).Text("-").Number(t.Day, 10, 2);
  return Text(" ").Number(t.Hour, 10, 2).Text(":").Number(t.Minute, 10, 2).Text(":").Number(t.Second, 10, 2);
}


TCrashReportWriter& TCrashReportWriter::Backtrace(void* const* iFrames, int iCount)
{
  if (fText) {
    // Outside a signal handler: the symbol texts may be allocated.
    char** symbols = ::backtrace_symbols(iFrames, iCount);
    for (int i = 0; symbols && i < iCount; ++i)
      Text(symbols[i]).Text("\n");
    std::free(symbols);
  } else {
    // backtrace_symbols_fd writes straight to the descriptor, so text still in the buffer would
    // otherwise land after the frames.
    Flush();
    ::backtrace_symbols_fd(iFrames, iCount, fFd);
  }
  return *this;
}

void TCrashReportWriter::Flush()
{
  if (fText) {
    fText->append(fBuffer, fUsed);
    fUsed = 0;
    return;
  }
  const char* next = fBuffer;
  while (fUsed > 0) {
    // write may take only part of the text; the loop then goes on behind that part.
    const ssize_t written = ::write(fFd, next, fUsed);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      break;  // nothing more can be done about a full disk in a dying process
    next += written;
    fUsed -= static_cast<size_t>(written);
  }
  // What could not be written is dropped: with a buffer left full, the loop in Text would never
  // end.
  fUsed = 0;
}

void FormatFileStamp(int64_t iLocalSeconds, char (&oStamp)[14])
{
  const TCivilTime t = CivilTimeOf(iLocalSeconds);
  const std::pair<int, int> fields[] = {{t.Year, 4}, {t.Month, 2}, {t.Day, 2}, {t.Hour, 2}, {t.Minute, 2}, {t.Second, 2}};
  char* out = oStamp;
  for (const auto& [value, digits] : fields) {
    // Digits are filled from the right, so 3 in two places becomes "03". No terminating zero is
    // written.
    for (int place = digits - 1, rest = value; place >= 0; --place, rest /= 10)
      out[place] = static_cast<char>('0' + rest % 10);
    out += digits;
  }
}

int64_t LocalSecondsNow()
{
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec + gLocalTimeOffset.load(std::memory_order_relaxed);
}

void UpdateLocalTimeOffset()
{
  const time_t now = ::time(nullptr);
  tm local{};
  if (::localtime_r(&now, &local))
    gLocalTimeOffset.store(local.tm_gmtoff, std::memory_order_relaxed);
}
