#pragma once

#include <string_view>

// Where a thread tells about an exception that it caught so that it could go on (an exception must
// never leave a thread). Writes one line to stderr and keeps it for the next crash report.
void ReportThreadException(std::string_view iThreadName, std::string_view iWhat);

// Reports the exception being handled under the calling thread's name. Call it inside a catch block.
void ReportCurrentException();

// Runs iWork; whatever it raises is reported and swallowed. Returns false when it raised.
template <class TWork>
bool RunReportingExceptions(TWork&& iWork)
{
  try {
    iWork();
    return true;
  } catch (...) {
    ReportCurrentException();
    return false;
  }
}
