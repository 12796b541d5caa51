// What running connections cost while nothing happens: the engine runs N DHD ECP connections, each
// linked to a peer on loopback that accepts and then stays quiet, and nobody sets or reads anything.
// Once every link is up and the start-up traffic has settled, the CPU time and the context switches
// (voluntary and involuntary: each is a thread woken or preempted) of every thread but the
// measuring one are taken over a window of WindowSeconds. The run with no connections is the
// baseline: the same engine, its bus and its cache, idle.
//
// Counters: cpu_percent (of one core), wakeups_per_s, threads (of the whole process).

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Engine.h"
#include "Classes/FileDescriptor.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr auto WindowSeconds = std::chrono::seconds(10);
// Long enough for every connection's start-up log lines to have crossed the bus.
constexpr auto SettleTime = std::chrono::seconds(3);

// A listening socket on 127.0.0.1 that takes every link offered and never sends or reads. The
// kernel completes the links; Accept takes them only so that they are held open until the end.
class QuietPeers {
public:
  QuietPeers() : fListener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
  {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fListener.Get() < 0 || ::bind(fListener.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fListener.Get(), 1024) != 0 ||
        ::getsockname(fListener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on loopback");
    fPort = ntohs(address.sin_port);
  }

  int Port() const { return fPort; }

  void AcceptWaiting()
  {
    for (int fd; (fd = ::accept4(fListener.Get(), nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
      fLinks.emplace_back(fd);
  }

private:
  TFileDescriptor fListener;
  int fPort = 0;
  std::deque<TFileDescriptor> fLinks;  // a deque: descriptors do not move
};

// A configuration file of iCount enabled DHD ECP connections to iPort.
void WriteConfig(const std::filesystem::path& iFolder, int iCount, int iPort)
{
  std::ofstream file(iFolder / "config.json");
  file << R"({"Settings": {}, "Connections": [)";
  for (int i = 0; i < iCount; ++i)
    file << (i ? "," : "") << R"({"ID": "dhd-)" << i << R"(", "Type": "DHDECP", "Enabled": true, )"
         << R"("Host": "127.0.0.1", "Port": )" << iPort << "}";
  file << "]}";
}

bool AllLinked(const TEngine& iEngine)
{
  for (const TConnectionInfo& info : iEngine.GetConnections())
    if (iEngine.GetConnectionState(info.ID).SubState != TConnectionSubState::cssConnected)
      return false;
  return true;
}

struct TUsage {
  double CpuSeconds = 0;
  long ContextSwitches = 0;
};

double Seconds(clockid_t iClock)
{
  timespec time{};
  ::clock_gettime(iClock, &time);
  return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Of every thread the process has or had, but the calling one: the measuring thread only sleeps,
// yet this machine charges a sleeping thread's wake-up with up to a few ms of CPU time.
TUsage UsageOfOtherThreads()
{
  // The calling thread first: what it spends between the two readings counts against the others.
  rusage self{};
  rusage process{};
  const double selfCpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
  ::getrusage(RUSAGE_THREAD, &self);
  ::getrusage(RUSAGE_SELF, &process);
  return {Seconds(CLOCK_PROCESS_CPUTIME_ID) - selfCpu,
          (process.ru_nvcsw + process.ru_nivcsw) - (self.ru_nvcsw + self.ru_nivcsw)};
}

long ThreadCount()
{
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

void BM_IdleLinkedConnections(benchmark::State& state)
{
  RegisterBuiltinConnectionTypes();
  const int count = static_cast<int>(state.range(0));
  TempFolder folder;
  QuietPeers peers;
  WriteConfig(folder.Path(), count, peers.Port());
  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  engine.StartEnabledConnections();
  const auto deadline = TClock::now() + std::chrono::seconds(60);
  while (!AllLinked(engine)) {
    if (TClock::now() > deadline) {
      state.SkipWithError("not every connection linked within 60 s");
      engine.Finalize();
      return;
    }
    peers.AcceptWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  peers.AcceptWaiting();
  std::this_thread::sleep_for(SettleTime);

  for (auto _ : state) {
    const TUsage before = UsageOfOtherThreads();
    const auto start = TClock::now();
    std::this_thread::sleep_for(WindowSeconds);
    const TUsage after = UsageOfOtherThreads();
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] = 100.0 * (after.CpuSeconds - before.CpuSeconds) / seconds;
    state.counters["wakeups_per_s"] = double(after.ContextSwitches - before.ContextSwitches) / seconds;
    state.counters["threads"] = double(ThreadCount());
  }
  engine.Finalize();
}

}  // namespace

BENCHMARK(BM_IdleLinkedConnections)
    ->ArgName("connections")
    ->Arg(0)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
