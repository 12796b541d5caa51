#include "Classes/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

std::string ReadWholeFile(const std::string& iFilename, size_t iMaxSize)
{
  auto fail = [&](const char* iWhat, const char* iReason) {
    throw std::runtime_error("Cannot " + std::string(iWhat) + " file \"" + iFilename + "\". " + iReason);
  };
  // Without blocking, so that a FIFO without a writer cannot hold the caller up; only a regular
  // file is read, since a FIFO or a device may never end.
  const int fd = ::open(iFilename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    fail("open", std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail("open", "Not a regular file");
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      // Tested while reading, not from the size the file had when opened: it may still grow.
      if (static_cast<size_t>(count) > iMaxSize - bytes.size()) {
        ::close(fd);
        fail("read", std::strerror(EFBIG));
      }
      bytes.append(buffer, static_cast<size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      fail("read", std::strerror(error));
    }
  }
  ::close(fd);
  return bytes;
}
