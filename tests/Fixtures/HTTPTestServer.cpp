#include "Fixtures/HTTPTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace {

std::string FromHex(std::string_view iHex)
{
  std::string bytes;
  for (size_t i = 0; i + 1 < iHex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(iHex.substr(i, 2)), nullptr, 16));
  return bytes;
}

std::string ToHex(std::string_view iBytes)
{
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(iBytes.size() * 2);
  for (const char c : iBytes) {
    hex += Digits[static_cast<unsigned char>(c) >> 4];
    hex += Digits[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex;
}

std::vector<std::string> SplitTabs(const std::string& iLine)
{
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = iLine.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(iLine.substr(start, tab - start));
  fields.push_back(iLine.substr(start));
  return fields;
}

TRecordedHTTPRequest ParseRecord(const std::string& iLine)
{
  const auto fields = SplitTabs(iLine);
  if (fields.size() != 4)
    throw std::runtime_error("HTTPTestServer: bad record " + iLine);
  TRecordedHTTPRequest request{fields[0], fields[1], FromHex(fields[2]), {}};
  const std::string headers = FromHex(fields[3]);
  size_t start = 0;
  for (size_t end; (end = headers.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = headers.substr(start, end - start);
    const size_t colon = line.find(": ");
    std::string name = line.substr(0, colon);
    for (char& c : name)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.Headers[name] = colon == std::string::npos ? "" : line.substr(colon + 2);
  }
  return request;
}

void Run(const std::vector<std::string>& iArguments)
{
  std::vector<char*> argv;
  for (const auto& argument : iArguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t process = -1;
  int status = 0;
  if (::posix_spawnp(&process, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
      ::waitpid(process, &status, 0) != process || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("cannot run " + iArguments[0]);
}

}  // namespace

std::string TRecordedHTTPRequest::Query() const
{
  const size_t question = Target.find('?');
  return question == std::string::npos ? "" : Target.substr(question + 1);
}

std::string TRecordedHTTPRequest::Header(const std::string& iLowerCaseName) const
{
  const auto found = Headers.find(iLowerCaseName);
  return found == Headers.end() ? "" : found->second;
}

TTestCertificate MakeTestCertificate(const std::filesystem::path& iFolder, const std::string& iSubjectAltName)
{
  TTestCertificate files{(iFolder / "server.crt").string(), (iFolder / "server.key").string()};
  Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
       "2", "-subj", "/CN=Orvalix test server", "-addext", "subjectAltName=" + iSubjectAltName, "-keyout", files.KeyFile,
       "-out", files.CertificateFile});
  return files;
}

HTTPTestServer::HTTPTestServer(const std::optional<TTestCertificate>& iTLS)
  : fTLS(iTLS.has_value())
{
  std::vector<std::string> arguments{ORVALIX_PYTHON3, ORVALIX_HTTP_TEST_SERVER};
  if (iTLS) {
    arguments.push_back(iTLS->CertificateFile);
    arguments.push_back(iTLS->KeyFile);
  }
  std::vector<char*> argv;
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  int inputEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
    throw std::runtime_error("HTTPTestServer: no pipe");
  if (::pipe2(inputEnds, O_CLOEXEC) != 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    throw std::runtime_error("HTTPTestServer: no pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
  const int spawned = ::posix_spawnp(&fProcess, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  ::close(inputEnds[0]);
  fOutput = pipeEnds[0];
  fInput = inputEnds[1];
  if (spawned != 0) {
    ::close(fOutput);
    ::close(fInput);
    throw std::runtime_error("HTTPTestServer: cannot start the server");
  }
  fReader = std::thread([this] { ReadRecords(); });
  std::unique_lock lock(fLock);
  fChanged.wait_for(lock, std::chrono::seconds(30), [this] { return fPort != 0; });
  if (fPort == 0) {
    lock.unlock();
    Shutdown();
    throw std::runtime_error("HTTPTestServer: the server did not start");
  }
}

HTTPTestServer::~HTTPTestServer()
{
  Shutdown();
}

void HTTPTestServer::Shutdown()
{
  if (fProcess > 0) {
    ::kill(fProcess, SIGTERM);
    ::waitpid(fProcess, nullptr, 0);
    fProcess = -1;
  }
  if (fReader.joinable())
    fReader.join();
  if (fOutput >= 0) {
    ::close(fOutput);
    fOutput = -1;
  }
  if (fInput >= 0) {
    ::close(fInput);
    fInput = -1;
  }
}

void HTTPTestServer::Route(const std::string& iPath, const THTTPTestRoute& iRoute)
{
  const std::string line = "ROUTE " + iPath + " " + std::to_string(iRoute.Status) + " " +
                           std::to_string(iRoute.DelayMs) + " " + std::to_string(iRoute.Repeat) + " " +
                           (iRoute.BasicAuth.empty() ? "-" : ToHex(iRoute.BasicAuth)) + " " + ToHex(iRoute.Body) + "\n";
  size_t held = 0;
  {
    std::lock_guard guard(fLock);
    held = fRoutesHeld;
  }
  for (size_t written = 0; written < line.size();) {
    const ssize_t count = ::write(fInput, line.data() + written, line.size() - written);
    if (count <= 0)
      throw std::runtime_error("HTTPTestServer: cannot script a route");
    written += static_cast<size_t>(count);
  }
  std::unique_lock lock(fLock);
  if (!fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fRoutesHeld > held; }))
    throw std::runtime_error("HTTPTestServer: the route was not taken up");
}

std::string HTTPTestServer::URL(const std::string& iTarget) const
{
  return (fTLS ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(fPort) + iTarget;
}

std::vector<TRecordedHTTPRequest> HTTPTestServer::WaitForRequests(size_t iCount, std::chrono::milliseconds iTimeout)
{
  std::unique_lock lock(fLock);
  fChanged.wait_for(lock, iTimeout, [&] { return fRequests.size() >= iCount; });
  return fRequests;
}

void HTTPTestServer::ReadRecords()
{
  std::string pending;
  char buffer[4096];
  for (ssize_t count; (count = ::read(fOutput, buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, static_cast<size_t>(count));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      std::lock_guard guard(fLock);
      if (line.starts_with("PORT "))
        fPort = std::stoi(line.substr(5));
      else if (line == "ROUTED")
        ++fRoutesHeld;
      else
        fRequests.push_back(ParseRecord(line));
      fChanged.notify_all();
    }
  }
}
