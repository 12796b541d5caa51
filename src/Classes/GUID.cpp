#include "Classes/GUID.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

TGUID NewGUID()
{
  TGUID result;
  size_t filled = 0;
  while (filled < result.Bytes.size()) {
    const ssize_t got = ::getrandom(result.Bytes.data() + filled, result.Bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<size_t>(got);
  }
  result.Bytes[6] = (result.Bytes[6] & 0x0F) | 0x40;  // version 4: random
  result.Bytes[8] = (result.Bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant
  return result;
}
