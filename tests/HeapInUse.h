#pragma once

#include <malloc.h>

#include <cstddef>
#include <cstdint>

// Present only when a sanitizer's allocator serves the process; glibc's figures then stay still.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// The bytes the process's heap holds at this moment (large blocks, which glibc maps on their own,
// included), for comparing what one piece of work leaves behind.
inline int64_t HeapInUse()
{
  if (__sanitizer_get_current_allocated_bytes)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}
