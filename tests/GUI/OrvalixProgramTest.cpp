#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "Classes/ReadFile.h"
#include "Fixtures/FakeDHDConsole.h"
#include "Protocols/DHD/DHDECPTestBytes.h"
#include "TempFolder.h"

#ifdef ORVALIX_PROGRAM

namespace {

constexpr int ProcessTimeout = 30000;  // ms; generous for sanitizer builds on a busy machine
constexpr FakeDevice::Duration ConsoleTimeout{30000};

// The program as an operator starts it: offscreen, on a data folder of the test's, with a runtime
// folder of its own so that its single-instance socket meets no other run.
class TProgramRun {
public:
  explicit TProgramRun(const std::filesystem::path& iDataFolder) : fDataFolder(iDataFolder)
  {
    std::filesystem::create_directory(fRuntime.Path() / "run");
    ::chmod((fRuntime.Path() / "run").c_str(), 0700);
  }

  QProcess* Start(QProcess& ioProcess) const
  {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((fRuntime.Path() / "run").string()));
    ioProcess.setProcessEnvironment(environment);
    ioProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    ioProcess.start(QStringLiteral(ORVALIX_PROGRAM),
                    {QStringLiteral("-rootfolder"), QString::fromStdString(fDataFolder.string())});
    return ioProcess.waitForStarted(ProcessTimeout) ? &ioProcess : nullptr;
  }

private:
  std::filesystem::path fDataFolder;
  TempFolder fRuntime;
};

TEST(OrvalixProgram, RunsTheConfiguredConnectionStaysSingleAndEndsCleanlyOnSIGTERM)
{
  FakeDHDConsole console;
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "DHDECP", "ID": "dhd-1", "Host": "127.0.0.1", "Port": )" << console.Port()
      << R"(, "Logics": {"12": {"Name": "On air", "Request": true}}}]})";
  const TProgramRun run(folder.Path());

  QProcess program;
  ASSERT_TRUE(run.Start(program));
  console.Accept(ConsoleTimeout);
  EXPECT_EQ(PacketToHex(console.ReadPacket(ConsoleTimeout)), PacketToHex(PacketFromHex("01 00 11 03 00 00 02")));
  EXPECT_EQ(PacketToHex(console.ReadPacket(ConsoleTimeout)), PacketToHex(PacketFromHex("02 00 11 0E 00 00 00 0C")))
      << "the configured logic is asked for";

  QProcess second;
  ASSERT_TRUE(run.Start(second));
  ASSERT_TRUE(second.waitForFinished(ProcessTimeout));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(program.state(), QProcess::Running) << "the first one goes on";

  ::kill(pid_t(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(ProcessTimeout));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const std::string settings = ReadWholeFile((folder.Path() / "Orvalix.ini").string());
  EXPECT_NE(settings.find("[MainForm]"), std::string::npos) << "the window wrote its settings on the way out";
  EXPECT_NE(settings.find("ConnectionsWidth="), std::string::npos);
}

// Whether the process has handlers of its own for all the signals (its handlers are in place).
bool CatchesSignals(qint64 iProcessID, std::initializer_list<int> iSignals)
{
  std::ifstream status("/proc/" + std::to_string(iProcessID) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:")) {
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      return std::ranges::all_of(iSignals, [&](int iSignal) { return (caught >> (iSignal - 1)) & 1; });
    }
  return false;
}

// A box at start-up runs its own event loop before the main one: the request to end must still
// end the program, through the same orderly way out.
TEST(OrvalixProgram, EndsCleanlyOnEachSignalWhileTheUnreadableConfigurationBoxIsOpen)
{
  constexpr char unreadable[] = "{\"Connections\": [";
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    TempFolder folder;
    std::ofstream(folder.Path() / "config.json") << unreadable;
    const TProgramRun run(folder.Path());
    QProcess program;
    ASSERT_TRUE(run.Start(program));
    // Once the handlers are in place the window is being built; no event loop has run before its
    // error box, so that box's loop is the one that takes the signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesSignals(program.processId(), {SIGTERM, SIGINT, SIGHUP}); },
                                ProcessTimeout));

    ::kill(pid_t(program.processId()), signal);
    ASSERT_TRUE(program.waitForFinished(ProcessTimeout)) << "still running after signal " << signal;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << signal;
    EXPECT_EQ(program.exitCode(), 0) << signal;
    EXPECT_NE(ReadWholeFile((folder.Path() / "Orvalix.ini").string()).find("[MainForm]"), std::string::npos)
        << "the window wrote its settings on the way out";
    EXPECT_EQ(ReadWholeFile((folder.Path() / "config.json").string()), unreadable);
  }
}

}  // namespace

#endif
