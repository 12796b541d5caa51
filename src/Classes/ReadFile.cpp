#include "Classes/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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
  // A file that is already too large is refused from its size, before a byte is read: reading up to
  // the limit first would cost as much as the limit allows.
  if (static_cast<uintmax_t>(info.st_size) > iMaxSize) {
    ::close(fd);
    fail("read", std::strerror(EFBIG));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      // Tested again while reading: the file may have grown since it was opened.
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
