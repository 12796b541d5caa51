#pragma once

#include <unistd.h>

#include <utility>

// Owns one file descriptor (negative for none) and closes it, unless it was handed on.
class TFileDescriptor {
public:
  explicit TFileDescriptor(int iFd) : fFd(iFd) {}
  ~TFileDescriptor()
  {
    if (fFd >= 0)
      ::close(fFd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

  int Get() const { return fFd; }
  int Release() { return std::exchange(fFd, -1); }

private:
  int fFd;
};
