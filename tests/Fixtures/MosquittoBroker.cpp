/*
 * Writes a configuration file into a temporary folder, runs a Mosquitto broker on it as a child
 * process and waits until its port accepts a connection. The constructor settles the port and the
 * file once, so Stop followed by Start brings back the same broker at the same address. fProcess
 * is above zero while there is a child to end and reap, and both Start and Stop do nothing when
 * their work is already done. Failures are thrown as std::runtime_error.
 */
#include "Fixtures/MosquittoBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Fixtures/LoopbackPorts.h"

extern char** environ;

namespace {

constexpr const char* MosquittoProgram = "/usr/sbin/mosquitto";
// Without a slash this name is searched for along PATH by posix_spawnp, while the broker's full
// path is taken as it stands.
constexpr const char* PasswordProgram = "mosquitto_passwd";

// iOutput receives what the program writes to its standard output and error.
pid_t Spawn(const std::vector<std::string>& iArguments, const std::string& iOutput)
{
  std::vector<char*> argv;
  for (const auto& argument : iArguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened for appending, because the password tool and each start of the broker write to the same
  // file in turn.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, iOutput.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Actions run in the order they were added, so standard error joins the file that standard
  // output has just been opened on.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t process = -1;
  // posix_spawnp returns its error number, and the actions are freed before the throw below.
  const int spawned = ::posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::runtime_error("MosquittoBroker: cannot run " + iArguments[0]);
  return process;
}

// Tests by a real connection that is closed at once, so the broker sees a short client for the
// successful probe.
bool Accepts(int iPort)
{
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(iPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return connected;
}

}  // namespace

// fFolder is declared before fConfigFile and so exists when the path is built. The temporary
// LoopbackPort binds to a port the system picks and lets go of it at the end of the expression, so
// that the broker can bind it.
MosquittoBroker::MosquittoBroker(const TMosquittoBrokerOptions& iOptions)
  : fConfigFile((fFolder.Path() / "mosquitto.conf").string()),
    fPort(LoopbackPort(false).Port())
{
  std::ofstream config(fConfigFile);
  config << "listener " << fPort << " 127.0.0.1\n"
         << "persistence false\n"
         << "log_dest stderr\n";
  // Started by root, the broker would change to a user of its own that cannot read our folder.
  if (const passwd* user = ::getpwuid(::geteuid()))
    config << "user " << user->pw_name << "\n";
  if (iOptions.User.empty()) {
    config << "allow_anonymous true\n";
  } else {
    const std::string passwords = (fFolder.Path() / "passwords").string();
    int status = 0;
    const pid_t process = Spawn({PasswordProgram, "-b", "-c", passwords, iOptions.User, iOptions.Password}, OutputFile());
    // The tool must have finished before the broker reads the password file. A tool ended by a
    // signal counts as failed too, since WIFEXITED is then false.
    if (::waitpid(process, &status, 0) != process || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("MosquittoBroker: mosquitto_passwd failed");
    config << "allow_anonymous false\npassword_file " << passwords << "\n";
  }
  if (iOptions.TLS)
    config << "certfile " << iOptions.TLS->CertificateFile << "\nkeyfile " << iOptions.TLS->KeyFile << "\n";
  // Closing flushes the text to disk; the broker reads the file as soon as it starts.
  config.close();
  Start();
}

MosquittoBroker::~MosquittoBroker()
{
  Stop();
}

void MosquittoBroker::Start()
{
  if (fProcess > 0)
    return;
  fProcess = Spawn({MosquittoProgram, "-c", fConfigFile}, OutputFile());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Accepts(fPort)) {
    int status = 0;
    if (::waitpid(fProcess, &status, WNOHANG) == fProcess) {
      // waitpid has already reaped the child, so Stop must not signal this id again.
      fProcess = -1;
      throw std::runtime_error("MosquittoBroker: the broker ended: see " + OutputFile());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // When the constructor called Start, no destructor will run after the throw, so the child
      // has to be ended here.
      Stop();
      throw std::runtime_error("MosquittoBroker: the broker does not accept connections");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void MosquittoBroker::Stop()
{
  // Makes a second Stop harmless, such as the destructor's after a test stopped the broker itself.
  // The wait below returns once the broker is gone, so a later Start does not meet the old one on
  // the port.
  if (fProcess <= 0)
    return;
  ::kill(fProcess, SIGTERM);
  ::waitpid(fProcess, nullptr, 0);
  fProcess = -1;
}

std::string MosquittoBroker::OutputFile() const
{
  return (fFolder.Path() / "mosquitto.out").string();
}
