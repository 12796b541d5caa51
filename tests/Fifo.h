#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <system_error>

// A FIFO, the file that blocks a reader that opens it as usual until a writer comes.
inline void MakeFifo(const std::filesystem::path& iPath)
{
  if (::mkfifo(iPath.c_str(), 0600) != 0)
    throw std::system_error(errno, std::generic_category(), "mkfifo");
}

// Runs iWork on a thread of its own and tells whether it ended within the time-out. When it did
// not, a writer opens and closes the FIFO iFifo, which releases a reader blocked on it, so that a
// failing test ends rather than hangs.
template <class TWork>
bool EndsWithoutAWriter(const std::filesystem::path& iFifo, TWork iWork,
                        std::chrono::milliseconds iTimeout = std::chrono::seconds(20))
{
  auto work = std::async(std::launch::async, std::move(iWork));
  if (work.wait_for(iTimeout) == std::future_status::ready) {
    work.get();
    return true;
  }
  const int writer = ::open(iFifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0)
    ::close(writer);
  work.wait();
  return false;
}
