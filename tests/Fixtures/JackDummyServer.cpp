/*
 * Runs a private jackd child process and reports in words why it is not usable, or an empty string
 * when it is. Start puts the server's name into the environment, then Launch forks, executes jackd
 * and polls the MIDI library until it no longer reports a missing server. fPid is the shared
 * state: above zero it is a child still to be ended and reaped, and -1 means there is none. Kill
 * also sets fKilled, which makes the destructor run the same name once more to clear what the
 * killed server left.
 */
#include "Fixtures/JackDummyServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "Protocols/MIDI/RtMidiLibrary.h"

namespace {

using namespace std::chrono_literals;

std::optional<std::filesystem::path> FindProgram(const std::string& iName)
{
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  // The bound includes folders.size(), so an empty last entry is looked at too. For "/a:/b" (5
  // characters) start goes 0, 3, 6: std::min turns the npos of the last search into 5, and 6 ends
  // the loop.
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / iName;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string TJackDummyServer::Start()
{
  // The process id keeps test processes that run side by side from sharing a server. The name must
  // be in the environment before a client is opened.
  fName = "orvalix-test-" + std::to_string(::getpid());
  ::setenv("JACK_DEFAULT_SERVER", fName.c_str(), 1);
  ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  return Launch();
}

std::string TJackDummyServer::Launch()
{
  const std::optional<std::filesystem::path> jackd = FindProgram("jackd");
  if (!jackd)
    return "jackd is not installed (Debian package jackd2)";
  // A loaded test machine can leave a client without a core for longer than JACK's default
  // client time-out (which throws the client out) and many short cycles (which drop its events):
  // a long time-out and a 21 ms cycle keep the path whole there.
  const std::vector<std::string> arguments{
      jackd->string(), "-n", fName, "-r", "-t", "10000", "-d", "dummy", "-r", "48000", "-p", "1024"};
  // Built before the fork and pointing into arguments, so the child has nothing left to allocate;
  // after a fork in a threaded process, another thread may have held the allocator's lock.
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  fPid = ::fork();
  if (fPid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl took effect, the death signal would never come; a changed
    // parent id shows that case.
    if (::getppid() != parent)
      ::_exit(127);
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (fPid < 0)
    return "fork failed";
  // Up once a client can connect; the library's port list says so.
  const auto library = NewRtMidiLibrary({TMidiSystem::msJACK});
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    const TMidiPortList ports = library->InputPorts();
    // Success is judged by the text: an empty problem, or one that does not mention a missing
    // server, counts as up.
    if (ports.Problem.find("no JACK server") == std::string::npos)
      return {};
    if (::waitpid(fPid, nullptr, WNOHANG) == fPid) {
      // The child is reaped here, so its id may be reused; -1 keeps Terminate from signalling a
      // stranger.
      fPid = -1;
      return "the JACK server did not come up: " + ports.Problem;
    }
    // fPid stays set on this path, so the destructor still ends the slow server.
    if (std::chrono::steady_clock::now() > deadline)
      return "the JACK server did not come up: " + ports.Problem;
    std::this_thread::sleep_for(20ms);
  }
}

void TJackDummyServer::Kill()
{
  if (fPid <= 0)
    return;
  ::kill(fPid, SIGKILL);
  ::waitpid(fPid, nullptr, 0);
  fPid = -1;
  fKilled = true;
}

void TJackDummyServer::Terminate()
{
  if (fPid <= 0)
    return;
  ::kill(fPid, SIGTERM);
  ::waitpid(fPid, nullptr, 0);
  fPid = -1;
}

void TJackDummyServer::ForgetKilledServer()
{
  if (Launch().empty())
    Terminate();
  // The underscores on both sides keep one process id from matching a longer one:
  // "_orvalix-test-12_" is not found in "_orvalix-test-123_".
  const std::string clientSemaphores = "_" + fName + "_";
  // With an error code, a folder that cannot be opened gives an empty loop and a failed removal is
  // passed over, where the other overloads would throw.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with("jack_sem.") && file.find(clientSemaphores) != std::string::npos)
      std::filesystem::remove(entry.path(), error);
  }
}

TJackDummyServer::~TJackDummyServer()
{
  Terminate();
  if (fKilled)
    ForgetKilledServer();
}
