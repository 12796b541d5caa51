#include "Classes/TcpSocket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "Classes/FileDescriptor.h"
#include "Classes/LineBuffer.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void ThrowSystemError(int iError)
{
  throw ESocketError(std::strerror(iError));
}

struct TAddrInfoDeleter {
  void operator()(addrinfo* iInfo) const { ::freeaddrinfo(iInfo); }
};
using TAddresses = std::unique_ptr<addrinfo, TAddrInfoDeleter>;

// A name lookup that runs on a thread of its own, since getaddrinfo cannot be interrupted. A
// connect that is stopped or times out leaves the lookup behind; whichever side finishes last
// frees it.
struct TNameLookup {
  TNameLookup(std::string iHost, std::string iService)
      : Host(std::move(iHost)), Service(std::move(iService)), DoneFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
  {
    if (DoneFd < 0)
      ThrowSystemError(errno);
  }
  ~TNameLookup() { ::close(DoneFd); }

  void Run()
  {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* result = nullptr;
    const int error = ::getaddrinfo(Host.c_str(), Service.c_str(), &hints, &result);
    {
      std::lock_guard lock(Mutex);
      Result.reset(result);
      Error = error;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(DoneFd, &one, sizeof one);
  }

  const std::string Host;
  const std::string Service;
  const int DoneFd;
  std::mutex Mutex;
  TAddresses Result;
  int Error = EAI_AGAIN;
};

std::string ToAscii7(std::string_view iText)
{
  // Each character outside 7-bit ASCII becomes one '?': UTF-8 continuation bytes are skipped.
  std::string ascii;
  ascii.reserve(iText.size() + 2);
  for (const char c : iText) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      ascii.push_back(c);
    else if ((byte & 0xC0) != 0x80)
      ascii.push_back('?');
  }
  return ascii;
}

int WaitArgument(Clock::time_point iDeadline)
{
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(iDeadline - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, 1'000'000));
}

}  // namespace

TTcpSocket::TTcpSocket() : fInterruptFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
  if (fInterruptFd < 0)
    ThrowSystemError(errno);
}

TTcpSocket::~TTcpSocket()
{
  Close();
  ::close(fInterruptFd);
}

TTcpSocket::TWait TTcpSocket::WaitFor(int iFd, short iEvents, int iTimeoutMs)
{
  pollfd fds[2] = {{iFd, iEvents, 0}, {fInterruptFd, POLLIN, 0}};
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(iTimeoutMs, 0));
  for (;;) {
    const int rc = ::poll(fds, 2, iTimeoutMs < 0 ? -1 : WaitArgument(deadline));
    if (rc < 0) {
      if (errno == EINTR)
        continue;
      ThrowSystemError(errno);
    }
    if (fds[1].revents != 0)
      throw EConnectionClosed("Disconnected");
    if (rc > 0)
      return TWait::Ready;
    if (iTimeoutMs >= 0 && Clock::now() >= deadline)
      return TWait::TimedOut;
  }
}

void TTcpSocket::ThrowIfInterrupted() const
{
  pollfd interrupt{fInterruptFd, POLLIN, 0};
  if (::poll(&interrupt, 1, 0) > 0)
    throw EConnectionClosed("Disconnected");
}

void TTcpSocket::Connect(const std::string& iHost, int iPort, int iTimeoutMs)
{
  if (iHost.empty())
    throw ESocketError("No host given");
  if (iPort < 1 || iPort > 65535)
    throw ESocketError("Invalid port " + std::to_string(iPort));
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(iTimeoutMs, 0));
  const std::string service = std::to_string(iPort);

  // Addresses are used at once; names are looked up on a helper thread that a stop can leave.
  TAddresses addresses;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* numeric = nullptr;
  const int numericError = ::getaddrinfo(iHost.c_str(), service.c_str(), &hints, &numeric);
  addresses.reset(numeric);
  if (numericError == EAI_NONAME) {
    auto lookup = std::make_shared<TNameLookup>(iHost, service);
    std::thread([lookup] {
      ::pthread_setname_np(::pthread_self(), "NameLookup");
      lookup->Run();
    }).detach();
    if (WaitFor(lookup->DoneFd, POLLIN, WaitArgument(deadline)) == TWait::TimedOut)
      throw ESocketError("Connect timed out");
    std::lock_guard lock(lookup->Mutex);
    if (lookup->Error != 0)
      throw ESocketError(::gai_strerror(lookup->Error));
    addresses = std::move(lookup->Result);
  } else if (numericError != 0) {
    throw ESocketError(::gai_strerror(numericError));
  }

  std::string lastError = "No address found";
  for (const addrinfo* address = addresses.get(); address; address = address->ai_next) {
    TFileDescriptor socket(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address->ai_protocol));
    if (socket.Get() < 0)
      ThrowSystemError(errno);
    if (::connect(socket.Get(), address->ai_addr, address->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        lastError = std::strerror(errno);
        continue;
      }
      if (WaitFor(socket.Get(), POLLOUT, WaitArgument(deadline)) == TWait::TimedOut)
        throw ESocketError("Connect timed out");
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
      if (error != 0) {
        lastError = std::strerror(error);
        continue;
      }
    }
    // A stop that came while the connect completed still wins.
    ThrowIfInterrupted();
    std::unique_lock users(fUsers);
    fInput.clear();
    fFd.store(socket.Release());
    fLinkDown.store(false);
    return;
  }
  throw ESocketError(lastError);
}

void TTcpSocket::Disconnect()
{
  std::shared_lock users(fUsers);
  CutLink(fFd.load());
}

void TTcpSocket::CutLink(int iFd)
{
  fLinkDown.store(true);
  const uint64_t one = 1;
  [[maybe_unused]] auto ignored = ::write(fInterruptFd, &one, sizeof one);
  if (iFd >= 0)
    ::shutdown(iFd, SHUT_RDWR);
}

void TTcpSocket::ResetInterrupt()
{
  uint64_t count = 0;
  [[maybe_unused]] auto ignored = ::read(fInterruptFd, &count, sizeof count);
}

void TTcpSocket::Close()
{
  Disconnect();
  std::unique_lock users(fUsers);
  if (const int fd = fFd.exchange(-1); fd >= 0)
    ::close(fd);
  fInput = std::string();
}

bool TTcpSocket::Connected()
{
  std::shared_lock users(fUsers);
  const int fd = fFd.load();
  if (fd < 0 || fLinkDown.load())
    return false;
  pollfd state{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&state, 1, 0) < 0)
    return errno == EINTR;
  if (state.revents & (POLLERR | POLLHUP | POLLNVAL))
    return false;
  if (state.revents & POLLRDHUP) {
    // The peer has closed its side: the link counts as up while there is something left to read.
    int pending = 0;
    return ::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0;
  }
  return true;
}

void TTcpSocket::WaitWhileLinked()
{
  std::shared_lock users(fUsers);
  const int fd = fFd.load();
  if (fd < 0 || fLinkDown.load())
    return;
  // The link's end only, not incoming data: POLLRDHUP, beside POLLHUP and POLLERR, which poll always
  // reports. A cut made since the test above has left the interrupt set, which ends the wait at once.
  pollfd fds[2] = {{fd, POLLRDHUP, 0}, {fInterruptFd, POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
}

void TTcpSocket::SetNoDelay(bool iNoDelay)
{
  std::shared_lock users(fUsers);
  const int value = iNoDelay ? 1 : 0;
  if (::setsockopt(LiveDescriptor(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0)
    ThrowSystemError(errno);
}

int TTcpSocket::LiveDescriptor() const
{
  const int fd = fFd.load();
  if (fd < 0 || fLinkDown.load())
    throw EConnectionClosed("Disconnected");
  return fd;
}

void TTcpSocket::SendAll(const char* iData, size_t iSize)
{
  std::shared_lock users(fUsers);
  const int fd = LiveDescriptor();
  while (iSize > 0) {
    const ssize_t sent = ::send(fd, iData, iSize, MSG_NOSIGNAL);
    if (sent >= 0) {
      iData += sent;
      iSize -= static_cast<size_t>(sent);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The wait starts again after every byte the link took: a slow peer is no lost one.
      const int stallTimeout = ReadTimeout() > 0 ? ReadTimeout() : WriteStallTimeout;
      if (WaitFor(fd, POLLOUT, stallTimeout) == TWait::TimedOut) {
        // A peer that reads nothing would hold the writer, and whoever waits for it, for good.
        CutLink(fd);
        throw ESocketError("Write timed out");
      }
    } else if (errno != EINTR) {
      const int error = errno;
      CutLink(fd);
      ThrowSystemError(error);
    }
  }
}

size_t TTcpSocket::TrySend(std::span<const uint8_t> iData)
{
  if (fLinkDown.load())  // spares a closing link the lock
    return 0;
  std::shared_lock users(fUsers);
  const int fd = fFd.load();
  if (fd < 0 || fLinkDown.load())
    return 0;
  ssize_t sent;
  do
    sent = ::send(fd, iData.data(), iData.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  while (sent < 0 && errno == EINTR);
  if (sent >= 0)
    return static_cast<size_t>(sent);
  if (errno != EAGAIN && errno != EWOULDBLOCK)
    CutLink(fd);
  return 0;
}

void TTcpSocket::Write(std::span<const uint8_t> iData)
{
  SendAll(reinterpret_cast<const char*>(iData.data()), iData.size());
}

void TTcpSocket::Write(std::string_view iData)
{
  SendAll(iData.data(), iData.size());
}

void TTcpSocket::WriteLn(std::string_view iText)
{
  const std::string line = ToAscii7(iText) + "\r\n";
  SendAll(line.data(), line.size());
}

TTcpSocket::TWait TTcpSocket::Fill(int iTimeoutMs)
{
  const int fd = LiveDescriptor();
  char chunk[16384];
  for (;;) {
    const ssize_t received = ::recv(fd, chunk, sizeof chunk, 0);
    if (received > 0) {
      fInput.append(chunk, static_cast<size_t>(received));
      return TWait::Ready;
    }
    if (received == 0) {
      CutLink(fd);
      throw EConnectionClosed("Connection closed gracefully");
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (WaitFor(fd, POLLIN, iTimeoutMs) == TWait::TimedOut)
        return TWait::TimedOut;
    } else if (errno != EINTR) {
      const int error = errno;
      CutLink(fd);
      ThrowSystemError(error);
    }
  }
}

void TTcpSocket::ReadBytes(std::span<uint8_t> oData)
{
  if (oData.empty())
    return;  // a frame without data: memcpy takes no null pointer, not even for no bytes
  std::shared_lock users(fUsers);
  const int timeout = ReadTimeout() > 0 ? ReadTimeout() : -1;
  while (fInput.size() < oData.size()) {
    if (Fill(timeout) == TWait::TimedOut)
      throw EReadTimeout("Read timed out");
  }
  std::memcpy(oData.data(), fInput.data(), oData.size());
  fInput.erase(0, oData.size());
}

std::vector<uint8_t> TTcpSocket::ReadBytes(size_t iCount)
{
  std::vector<uint8_t> data(iCount);
  ReadBytes(std::span<uint8_t>(data));
  return data;
}

std::string TTcpSocket::ReadLn()
{
  return ReadLn(ReadTimeout());
}

std::string TTcpSocket::ReadLn(int iTimeoutMs)
{
  std::shared_lock users(fUsers);
  std::string line;
  for (size_t searched = 0;;) {
    switch (TakeLine(fInput, searched, MaxLineLength, line)) {
    case TLineScan::Complete:
      return line;
    case TLineScan::TooLong:
      throw ESocketError("Max line length exceeded");
    case TLineScan::Incomplete:
      break;
    }
    searched = fInput.size();
    if (Fill(iTimeoutMs > 0 ? iTimeoutMs : -1) == TWait::TimedOut)
      throw EReadTimeout("Read timed out");
  }
}

bool TTcpSocket::WaitForData(int iTimeoutMs)
{
  std::shared_lock users(fUsers);
  if (fInput.empty())
    Fill(iTimeoutMs);
  return !fInput.empty();
}

std::vector<uint8_t> TTcpSocket::ExtractInput()
{
  std::shared_lock users(fUsers);
  std::vector<uint8_t> data(fInput.begin(), fInput.end());
  fInput.clear();
  return data;
}

void TTcpSocket::DiscardInput()
{
  std::shared_lock users(fUsers);
  fInput.clear();
  const int fd = fFd.load();
  int pending = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &pending) != 0)
    return;
  // Only what is there now: a peer that keeps sending cannot hold the caller here.
  char chunk[16384];
  while (pending > 0) {
    const ssize_t received = ::recv(fd, chunk, std::min(sizeof chunk, static_cast<size_t>(pending)), MSG_DONTWAIT);
    if (received < 0 && errno == EINTR)
      continue;
    if (received <= 0)
      return;  // a closed or failing link: the next read reports it
    pending -= static_cast<int>(received);
  }
}

std::string AskLine(const std::string& iHost, int iPort, std::string_view iLine, int iTimeoutMs)
{
  TTcpSocket link;
  link.Connect(iHost, iPort, iTimeoutMs);
  link.WriteLn(iLine);
  std::string answer;
  try {
    answer = link.ReadLn(iTimeoutMs);
  } catch (const EReadTimeout&) {
    // Nothing came: the empty answer.
  }
  link.Close();
  return answer;
}
