#include "Classes/ReadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

std::string ReadWholeFile(const std::string& iFilename)
{
  auto fail = [&](const char* iWhat) {
    throw std::runtime_error("Cannot " + std::string(iWhat) + " file \"" + iFilename + "\". " + std::strerror(errno));
  };
  const int fd = ::open(iFilename.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    fail("open");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      errno = error;
      fail("read");
    }
  }
  ::close(fd);
  return bytes;
}
