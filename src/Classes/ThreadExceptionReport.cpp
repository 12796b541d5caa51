/*
 * Turns a caught exception into one line of text naming its thread, for stderr and for the crash
 * report.
 */
#include "Classes/ThreadExceptionReport.h"

#include <cstdio>
#include <exception>
#include <string>

#include "Classes/CrashReport.h"
#include "Classes/ThreadNames.h"

void ReportThreadException(std::string_view iThreadName, std::string_view iWhat)
{
  // One write call, so that lines of several threads do not interleave.
  std::string line = "Exception in thread \"";
  line.append(iThreadName).append("\": ").append(iWhat);
  // Done before the newline is added, so the remembered text ends with the message.
  RememberThreadException(line);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ReportCurrentException()
{
  try {
    // Raises the current exception again to sort it by type; with none being handled, this would
    // end the program.
    throw;
  } catch (const std::exception& e) {
    ReportThreadException(CurrentThreadName(), e.what());
  } catch (...) {
    ReportThreadException(CurrentThreadName(), "unknown exception");
  }
}
