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
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "Classes/ReadFile.h"
#include "Fixtures/FakeDHDConsole.h"
#include "Protocols/DHD/DHDECPTestBytes.h"
#include "TempFolder.h"

#ifdef ORVALIX_PROGRAM

namespace {

constexpr int ProcessTimeout = 30000;  // ms; generous for sanitizer builds on a busy machine
constexpr FakeDevice::Duration ConsoleTimeout{30000};

QString ToQt(const std::filesystem::path& iPath) { return QString::fromStdString(iPath.string()); }

// The program as an operator starts it: offscreen, with a runtime folder of its own so that its
// single-instance socket meets no other run.
class TProgramRun {
public:
  // The program of the build, on a data folder of the test's.
  explicit TProgramRun(const std::filesystem::path& iDataFolder)
    : TProgramRun(QStringLiteral(ORVALIX_PROGRAM), {QStringLiteral("-rootfolder"), ToQt(iDataFolder)})
  {
  }
  // iEnvironment adds to the test's own.
  TProgramRun(QString iProgram, QStringList iArguments, const QProcessEnvironment& iEnvironment = {})
    : fProgram(std::move(iProgram)), fArguments(std::move(iArguments)), fEnvironment(QProcessEnvironment::systemEnvironment())
  {
    std::filesystem::create_directory(fRuntime.Path() / "run");
    ::chmod((fRuntime.Path() / "run").c_str(), 0700);
    fEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    fEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), ToQt(fRuntime.Path() / "run"));
    fEnvironment.insert(iEnvironment);
  }

  QProcess* Start(QProcess& ioProcess) const
  {
    ioProcess.setProcessEnvironment(fEnvironment);
    ioProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    ioProcess.start(fProgram, fArguments);
    return ioProcess.waitForStarted(ProcessTimeout) ? &ioProcess : nullptr;
  }

private:
  QString fProgram;
  QStringList fArguments;
  QProcessEnvironment fEnvironment;
  TempFolder fRuntime;
};

// Whether the process has handlers of its own for all the signals.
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

// Sends the signal once the program's handlers are in place (its main window is being built), and
// expects the program to end on it as it does from its menu.
void ExpectEndsCleanlyOn(QProcess& ioProgram, int iSignal)
{
  ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesSignals(ioProgram.processId(), {SIGTERM, SIGINT, SIGHUP}); },
                              ProcessTimeout));
  ::kill(pid_t(ioProgram.processId()), iSignal);
  ASSERT_TRUE(ioProgram.waitForFinished(ProcessTimeout)) << "still running after signal " << iSignal;
  EXPECT_EQ(ioProgram.exitStatus(), QProcess::NormalExit) << iSignal;
  EXPECT_EQ(ioProgram.exitCode(), 0) << iSignal;
}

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
    // No event loop runs before the error box's, so that box's loop is the one that takes it.
    ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanlyOn(program, signal));
    EXPECT_NE(ReadWholeFile((folder.Path() / "Orvalix.ini").string()).find("[MainForm]"), std::string::npos)
        << "the window wrote its settings on the way out";
    EXPECT_EQ(ReadWholeFile((folder.Path() / "config.json").string()), unreadable);
  }
}

// A plant of a few thousand configured connections ends on the request as a small one does, also
// when the request comes while its window is being built.
TEST(OrvalixProgram, EndsCleanlyOnSIGTERMWithThousandsOfConfiguredConnections)
{
  constexpr int connectionCount = 2000;
  const char* const types[] = {"DHD2200", "K8055", "HTTPClient", "LWRP", "BladeACI"};
  TempFolder folder;
  {
    std::ofstream config(folder.Path() / "config.json");
    config << R"({"Connections": [)";
    for (int i = 0; i < connectionCount; ++i)
      config << (i ? "," : "") << R"({"Type": ")" << types[i % std::size(types)] << R"(", "ID": "c)" << i
             << R"(", "Host": "127.0.0.1", "Enabled": false})";
    config << "]}";
  }
  const TProgramRun run(folder.Path());
  QProcess program;
  ASSERT_TRUE(run.Start(program));
  ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanlyOn(program, SIGTERM));
  EXPECT_NE(ReadWholeFile((folder.Path() / "Orvalix.ini").string()).find("[MainForm]"), std::string::npos)
      << "the window wrote its settings on the way out";
}

// Installs the build below the prefix, as `cmake --install` does.
void Install(const std::filesystem::path& iPrefix)
{
  QProcess install;
  install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  install.start(QStringLiteral(ORVALIX_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(ORVALIX_BUILD_DIR), QStringLiteral("--prefix"), ToQt(iPrefix)});
  ASSERT_TRUE(install.waitForFinished(ProcessTimeout));
  ASSERT_EQ(install.exitCode(), 0);
}

// Installed into a prefix of the test's, the program keeps its data in the user's data folder; the
// same program outside an installed layout keeps it beside itself. (The build tree's own program
// stands for the latter as a copy: run in place it would take the data the build folder holds.)
TEST(OrvalixProgram, InstalledItKeepsItsDataInTheUsersDataFolderElsewhereBesideItself)
{
  TempFolder temp;
  const std::filesystem::path prefix = temp.Path() / "prefix";
  ASSERT_NO_FATAL_FAILURE(Install(prefix));
  for (const char* file : {"bin/orvalix", "share/applications/com.tessaline.orvaleth.desktop",
                           "share/icons/hicolor/scalable/apps/com.tessaline.orvaleth.svg"})
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;
  const std::filesystem::path desktopEntry = prefix / "share/applications/com.tessaline.orvaleth.desktop";
  const std::string desktopText = ReadWholeFile(desktopEntry.string());
  EXPECT_NE(desktopText.find("\nIcon=com.tessaline.orvaleth\n"), std::string::npos);
  // A menu starts the program by its full path, whether or not the prefix's bin folder is on PATH.
  EXPECT_NE(desktopText.find("\nExec=" + (prefix / "bin" / "orvalix").lexically_normal().string() + "\n"),
            std::string::npos)
      << desktopText;
  QProcess validate;  // a menu leaves out an entry that breaks the rules
  validate.setProcessChannelMode(QProcess::ForwardedChannels);
  validate.start(QStringLiteral("desktop-file-validate"), {ToQt(desktopEntry)});
  ASSERT_TRUE(validate.waitForFinished(ProcessTimeout));
  EXPECT_EQ(validate.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(validate.exitCode(), 0);

  const std::filesystem::path elsewhere = temp.Path() / "elsewhere" / "orvalix";
  std::filesystem::create_directories(elsewhere.parent_path());
  std::filesystem::copy_file(ORVALIX_PROGRAM, elsewhere);
  struct TCase {
    std::filesystem::path Program;
    bool Installed;
  };
  for (const TCase& c : {TCase{prefix / "bin" / "orvalix", true}, TCase{elsewhere, false}}) {
    const TempFolder userData;  // "user data" has a blank, as a home folder may
    const std::filesystem::path userFolder = userData.Path() / "user data";
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), ToQt(userFolder));
    const TProgramRun run(ToQt(c.Program), {}, environment);
    QProcess program;
    ASSERT_TRUE(run.Start(program));
    ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanlyOn(program, SIGTERM));
    const std::filesystem::path beside = c.Program.parent_path() / "Orvalix.ini";
    const std::filesystem::path inUserFolder = userFolder / "Tessaline" / "Orvaleth" / "Orvalix.ini";
    EXPECT_EQ(std::filesystem::exists(inUserFolder), c.Installed) << c.Program;
    EXPECT_EQ(std::filesystem::exists(beside), !c.Installed) << c.Program;
  }
}

// A USB device as udev's rules see it.
struct TUdevDevice {
  const char* Subsystem;
  const char* VendorID;
  const char* ProductID;
};

// Whether the value of a match ("0060|0063") has the text as one of its alternatives.
bool IsAlternativeOf(const std::string& iText, const std::string& iValue)
{
  std::istringstream alternatives(iValue);
  for (std::string alternative; std::getline(alternatives, alternative, '|');)
    if (alternative == iText)
      return true;
  return false;
}

// Whether a rule of the file gives the user at the seat access to the device: every match of the
// rule holds ("==", alternatives parted by "|") and the rule tags the device "uaccess".
bool GrantsAccess(const std::string& iRules, const TUdevDevice& iDevice)
{
  const std::map<std::string, std::string> attributes = {
      {"SUBSYSTEM", iDevice.Subsystem},      {"ATTRS{idVendor}", iDevice.VendorID},
      {"ATTR{idVendor}", iDevice.VendorID},  {"ATTRS{idProduct}", iDevice.ProductID},
      {"ATTR{idProduct}", iDevice.ProductID}};
  static const std::regex assignment(R"re(([A-Z]+(?:\{\w+\})?)\s*(==|\+=|=)\s*"([^"]*)")re");
  std::istringstream lines(iRules);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('#'))
      continue;
    bool matches = true;
    bool tagged = false;
    for (std::sregex_iterator part(line.begin(), line.end(), assignment), end; part != end; ++part) {
      const std::string key = (*part)[1], operation = (*part)[2], value = (*part)[3];
      if (operation == "==") {
        const auto attribute = attributes.find(key);
        matches = matches && attribute != attributes.end() && IsAlternativeOf(attribute->second, value);
      } else if (key == "TAG" && operation == "+=" && value == "uaccess") {
        tagged = true;
      }
    }
    if (matches && tagged)
      return true;
  }
  return false;
}

// The kernel's HID core makes no hidraw node for the IO-Warrior and K8055 boards: the installed
// rules open them on the USB subsystem, and the Stream Deck, which the HID core takes, on hidraw.
TEST(OrvalixProgram, TheInstalledUdevRulesOpenTheBoardsOnTheUSBSubsystemAndTheKeypadOnHidraw)
{
  TempFolder temp;
  ASSERT_NO_FATAL_FAILURE(Install(temp.Path()));
  const std::string rules = ReadWholeFile((temp.Path() / "lib/udev/rules.d/70-orvalix.rules").string());
  struct TCase {
    const char* Device;
    TUdevDevice Udev;
    bool Granted;
  };
  for (const TCase& c : {
           TCase{"IO-Warrior 40", {"usb", "07c0", "1500"}, true},
           TCase{"IO-Warrior 56", {"usb", "07c0", "1503"}, true},
           TCase{"K8055 at address 0", {"usb", "10cf", "5500"}, true},
           TCase{"K8055 at address 3", {"usb", "10cf", "5503"}, true},
           TCase{"Stream Deck", {"hidraw", "0fd9", "0060"}, true},
           TCase{"Stream Deck XL", {"hidraw", "0fd9", "006c"}, true},
           TCase{"another vendor's device", {"usb", "046d", "c52b"}, false},
       })
    EXPECT_EQ(GrantsAccess(rules, c.Udev), c.Granted) << c.Device;
}

}  // namespace

#endif
