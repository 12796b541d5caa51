/*
 * Tests the Barionet protocol from the parsing of single messages up to connections run by the
 * engine. The connection tests put a fake device on a loopback address, over TCP or UDP, and start
 * a BarionetBed against it. They then compare the published states with what the device sent, and
 * the data the device received with the set requests made. Settings must be changed in the bed
 * before Start, which builds the connection from them. The bed is declared after the device, so
 * the connection is stopped while the device still exists.
 */
#include "Protocols/Barix/BarionetConnection.h"

#include "Classes/Engine.h"
#include "Classes/FakeConnection.h"
#include "Classes/ParameterCache.h"
#include "Fixtures/FakeDevice.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// A UDP socket on a loopback address: the device's side, or another sender.
class UdpPeer {
public:
  // Port 0 lets the system pick a free port, which Port reads back afterwards.
  explicit UdpPeer(const char* iAddress = "127.0.0.1", int iPort = 0) : fSocket(::socket(AF_INET, SOCK_DGRAM, 0))
  {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(iPort));
    ::inet_pton(AF_INET, iAddress, &local.sin_addr);
    if (::bind(fSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
      throw std::runtime_error("cannot bind the test's UDP socket");
  }
  ~UdpPeer() { ::close(fSocket); }

  int Port() const
  {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
  }
  // Sends from the bound socket, so the receiver sees this peer's own address and port as the
  // sender. The test that tells the device from a stranger depends on this.
  void SendTo(int iPort, const std::string& iData) const
  {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(iPort));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    ::sendto(fSocket, iData.data(), iData.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
  }
  // The next datagram and the port it came from; throws after 20 s.
  std::pair<std::string, int> Receive() const
  {
    pollfd wait{fSocket, POLLIN, 0};
    // Bounds the wait, since recvfrom alone would block for good when nothing arrives. A timeout
    // returns 0 and an error -1, and both end up in the exception.
    if (::poll(&wait, 1, 20000) != 1)
      throw std::runtime_error("no datagram");
    char buffer[2048];
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    const ssize_t count = ::recvfrom(fSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
    // recvfrom returns -1 on an error, which as a size_t would ask for a huge string; held to 0 it
    // gives an empty one.
    return {std::string(buffer, static_cast<size_t>(std::max<ssize_t>(count, 0))), ntohs(sender.sin_port)};
  }

private:
  // Owned by this object and closed in its destructor, so a peer must not be copied.
  int fSocket;
};

// A port that was free a moment ago.
int FreeUdpPort()
{
  // The temporary peer is closed as this statement ends, which frees the port for the connection
  // under test to bind.
  return UdpPeer().Port();
}

TBarionetIOList Counts(int iAnalogIn, int iDigitalIn, int iAnalogOut, int iDigitalOut, int iIROut, int iRelay, int iTemperature)
{
  // Filled by position, so this order has to match the member order of TBarionetIOList; the
  // parameter names make a mix-up visible to callers.
  return {iAnalogIn, iDigitalIn, iAnalogOut, iDigitalOut, iIROut, iRelay, iTemperature};
}

// Connection is declared last and so destroyed first, while the test bed that gave it its context
// is still alive.
struct BarionetBed {
  TConnectionTestBed Bed;
  TBarionetConnectionConfigData Config;
  std::unique_ptr<TBarionetConnection> Connection;

  BarionetBed()
  {
    Config.ID = "bn-1";
    Config.Host = "127.0.0.1";
    // These counts are the limits that the tests probe: with two digital outputs and four relays,
    // digital/out/3 and relay/5 do not exist.
    Config.IOList = Counts(1, 8, 1, 2, 1, 4, 1);
  }
  ~BarionetBed()
  {
    // Null if Start was never called. If the connection's own Start throws, the pointer is already
    // set, so Stop also runs on a connection that failed to start.
    if (Connection)
      Connection->Stop();
  }
  void Start()
  {
    Connection = std::make_unique<TBarionetConnection>(Bed.Context(), Config);
    Connection->Start();
  }
  // The published states as "path=value", once there are iCount of them.
  std::vector<std::string> Published(size_t iCount)
  {
    EXPECT_TRUE(Bed.Recorder.WaitForStates(iCount));
    std::vector<std::string> texts;
    // Returns all recorded states, not just the first iCount, so a surplus one recorded by then
    // shows up as a difference.
    for (const auto& state : Bed.Recorder.States())
      texts.push_back(state.Parameter + "=" + state.State.GetCurrentValueCaption());
    return texts;
  }
};

// A change is published as a raw state first and then, if its address belongs to a configured
// input or output, under that path too. Address 203 is digital input 3, and 512 at address 501
// reads as 2.5. Address 105 stays raw only: digital output 2 is 102, and there are just two.
const std::vector<std::string> ReportedStates = {"raw/3=1",   "relay/3=true",        "raw/203=0",    "digital/in/3=false",
                                                 "raw/501=512", "analog/in/1=2.5", "raw/105=1"};

}  // namespace

TEST(BarionetMessages, StateChangeLines)
{
  struct Case {
    const char* Line;
    bool Parsed;
    int32_t Address;
    int32_t Value;
  };
  // One exact form is accepted: the lower-case word and two unsigned numbers, with nothing before,
  // between or after them. Even a trailing CR is refused, so the caller has to cut it off first.
  const Case cases[] = {
      {"statechange,3,1", true, 3, 1},
      {"statechange,501,2147483647", true, 501, 2147483647},
      {"statechange,501,2147483648", false, 0, 0},  // beyond 32 bits
      {"statechange,-1,1", false, 0, 0},
      {"statechange,+1,1", false, 0, 0},
      {"statechange,1,1,", false, 0, 0},
      {"statechange,1,", false, 0, 0},
      {"statechange,,1", false, 0, 0},
      {"statechange,1", false, 0, 0},
      {"statechange,1,1\r", false, 0, 0},
      {"Statechange,1,1", false, 0, 0},
      {" statechange,1,1", false, 0, 0},
      {"statechange,1, 1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto change = ParseBarionetStateChange(c.Line);
    ASSERT_EQ(change.has_value(), c.Parsed) << c.Line;
    if (change) {
      EXPECT_EQ(change->Address, c.Address) << c.Line;
      EXPECT_EQ(change->Value, c.Value) << c.Line;
    }
  }
}

TEST(BarionetMessages, IOReplies)
{
  EXPECT_EQ(ParseBarionetIOReply("io,4,8,1,2,0,4,1"), Counts(4, 8, 1, 2, 0, 4, 1));
  // A field that is empty, negative or no number counts as 0 and does not spoil the reply: x, the
  // empty field and -3 all become 0, and 100000 is held to 99. A wrong first word or number of
  // fields refuses the whole reply.
  EXPECT_EQ(ParseBarionetIOReply("io,4,x,,2,-3,4,100000"), Counts(4, 0, 0, 2, 0, 4, 99));  // bounded per kind
  EXPECT_EQ(ParseBarionetIOReply("io,4,8"), std::nullopt);
  EXPECT_EQ(ParseBarionetIOReply("io,4,8,1,2,0,4,1,"), std::nullopt);  // eight fields
  EXPECT_EQ(ParseBarionetIOReply("IO,4,8,1,2,0,4,1"), std::nullopt);
  EXPECT_EQ(ParseBarionetIOReply("io"), std::nullopt);
}

TEST(BarionetConnectionConfigData, KeysDefaultsAndBoundedCounts)
{
  TBarionetConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "Barionet");
  EXPECT_EQ(config.GetTypeCategory(), "Barix");
  EXPECT_EQ(config.GetTypeDescription(), "Barionet (ASCII)");
  EXPECT_EQ(config.Port, 12302);
  EXPECT_EQ(config.UDPPort, 7777);
  EXPECT_FALSE(config.UDPMode);
  EXPECT_EQ(config.IOList, TBarionetIOList{});

  config.UDPMode = true;
  config.UDPPort = 9000;
  config.IOList = Counts(0, 8, 0, 0, 0, 4, 0);
  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_TRUE(stored->FindBoolean("UDPMode", false));
  EXPECT_EQ(stored->FindInteger("UDPPort", 0), 9000);
  IPersistentObjectPtr ioList;
  ASSERT_TRUE(stored->FindObject("IOList", ioList));
  // Counts of zero are left out of the stored object, so just two of the seven kinds appear.
  EXPECT_EQ(ioList->AsJSon(false, false), R"({"DigitalIn":8,"Relay":4})");

  TBarionetConnectionConfigData read;
  read.SetConfig(stored);
  EXPECT_TRUE(read.UDPMode);
  EXPECT_EQ(read.UDPPort, 9000);
  EXPECT_EQ(read.IOList, config.IOList);

  stored->DeleteValue("UDPPort");
  // ioList is the object inside stored, not a copy, so these changes reach the next SetConfig.
  ioList->SetNumber("Relay", 1e9);
  ioList->SetNumber("AnalogIn", -5);
  read.SetConfig(stored);
  // read held 9000 before this, so a missing key brings back the default and does not keep the old
  // value.
  EXPECT_EQ(read.UDPPort, 7777);
  EXPECT_EQ(read.IOList, Counts(0, 8, 0, 0, 0, 99, 0));
}

TEST(BarionetConnectionConfigData, ParametersPerKindInOrder)
{
  TBarionetConnectionConfigData config;
  config.IOList = Counts(1, 1, 1, 1, 1, 2, 1);
  std::vector<std::string> ids;
  for (const TParameterInfo& info : config.EnumerateParameters())
    ids.push_back(info.ID + " " + info.Caption);
  EXPECT_EQ(ids, (std::vector<std::string>{"analog/in/1 Analog Input 1", "digital/in/1 Digital Input 1",
                                           "analog/out/1 Analog Output 1", "digital/out/1 Digital Output 1",
                                           "ir/1 IR Output 1", "relay/1 Relay 1", "relay/2 Relay 2",
                                           "temperature/1 Temperature Sensor 1"}));
  const auto parameters = config.EnumerateParameters();
  // By the order checked above, index 5 is relay/1, index 2 is analog/out/1 and index 0 is
  // analog/in/1.
  EXPECT_EQ(parameters[5].Flags, (TParameterFlags{TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite}));
  EXPECT_EQ(parameters[2].Flags, TParameterFlags{TParameterFlag::tsCanWrite});
  EXPECT_EQ(parameters[0].ValueDefinition.ValueType, TParameterValueType::pvtFloat);
}

TEST(BarionetConnection, OverTCPReadsLinesEndedByCRAndSendsSetio)
{
  FakeDevice device;
  BarionetBed bed;
  bed.Config.Port = device.Port();
  bed.Start();
  device.Accept();
  // Lines split across reads, a CR LF device, an over-long line and stray lines change nothing else.
  device.Send("statechange,3,1\rstatechange,2");
  // The start of this data completes the line begun above to "statechange,203,0". The LF after its
  // CR ends up in front of "hello", which is no known message anyway. The 3000 digits are dropped
  // up to their CR, and the next line counts again.
  device.Send("03,0\r\nhello\r" + std::string(3000, '7') + "\rstatechange,501,512\rstatechange,105,1\r");
  EXPECT_EQ(bed.Published(ReportedStates.size()), ReportedStates);

  struct Case {
    const char* Path;
    TParameterValue Value;
    const char* Sent;  // empty: not handled
  };
  // Relay n is written to address n and digital output n to 100 + n, so digital/out/2 goes to 102.
  // A raw path names the address itself, without a limit from the counts. Numbers are sent as they
  // are, so relay/4 can be given 2.
  const Case cases[] = {
      {"digital/out/2", true, "setio,102,1\r"},  {"relay/1", int64_t{0}, "setio,1,0\r"},
      {"raw/9999", int64_t{7}, "setio,9999,7\r"}, {"relay/4", 2.0, "setio,4,2\r"},
      {"digital/out/3", true, ""},               {"relay/5", true, ""},
      {"relay/0", true, ""},                     {"analog/out/1", 1.0, ""},
      {"ir/1", true, ""},                        {"digital/in/1", true, ""},
      {"raw/x", int64_t{1}, ""},
  };
  for (const Case& c : cases) {
    bed.Bed.RequestSet("bn-1", c.Path, c.Value);
    bed.Bed.RequestSet("bn-1", "raw/1", int64_t{1});  // sent right after: shows what came before it
    // For an unhandled path this is the marker request alone. Anything sent wrongly would arrive
    // ahead of it and change the bytes read.
    const std::string expected = std::string(c.Sent) + "setio,1,1\r";
    EXPECT_EQ(device.ReadBytes(expected.size()), expected) << c.Path;
  }
}

TEST(BarionetConnection, AHalfLineOfAnEndedLinkNeverJoinsTheNextLinksData)
{
  FakeDevice device;
  BarionetBed bed;
  bed.Config.Port = device.Port();
  bed.Start();
  device.Accept();
  device.Send("statechange,20");  // cut by the link's end
  device.Close();
  // Takes the new link, which the connection opens by itself after the first one has ended.
  device.Accept();
  // Joined to the half line, "1,1" would read as statechange,201,1, and the next line would be lost.
  device.Send("1,1\rstatechange,4,1\r");
  EXPECT_EQ(bed.Published(2), (std::vector<std::string>{"raw/4=1", "relay/4=true"}));
}

TEST(BarionetConnection, ASetRequestWhileTheLinkIsDownFailsWithNotConnected)
{
  FakeDevice device;
  device.Refuse();
  BarionetBed bed;
  bed.Config.Port = device.Port();
  bed.Start();
  bed.Bed.RequestSet("bn-1", "relay/1", true);
  // The failure shows up in the log under the path of the request, not as an exception from
  // RequestSet.
  EXPECT_TRUE(bed.Bed.Recorder.WaitForLog("Error setting relay/1: Not connected"));
}

TEST(BarionetConnection, OverUDPTakesTheDevicesDatagramsOnlyAndSendsWithoutCR)
{
  UdpPeer device;
  UdpPeer stranger("127.0.0.2");
  BarionetBed bed;
  bed.Config.UDPMode = true;
  // In UDP mode Port is where requests are sent, while UDPPort is the local port that listens.
  bed.Config.Port = device.Port();
  bed.Config.UDPPort = FreeUdpPort();
  bed.Start();
  // UDP has no handshake, so the connection counts as connected as soon as Start returns.
  EXPECT_EQ(bed.Connection->State(), TConnectionSubState::cssConnected);

  // Sent ahead of the device's datagrams and for a configured relay, so if it were taken its
  // states would head the published list.
  stranger.SendTo(bed.Config.UDPPort, "statechange,4,1");  // any host may send: only the device counts
  for (const char* line : {"statechange,3,1", "statechange,203,0", "statechange,501,512", "statechange,105,1"})
    device.SendTo(bed.Config.UDPPort, line);
  EXPECT_EQ(bed.Published(ReportedStates.size()), ReportedStates);

  bed.Bed.RequestSet("bn-1", "relay/1", true);
  const auto [datagram, port] = device.Receive();
  // The datagram itself marks the end of the message, so no CR is needed.
  EXPECT_EQ(datagram, "setio,1,1");
  // Requests leave from the same port that listens.
  EXPECT_EQ(port, bed.Config.UDPPort);
}

TEST(BarionetConnection, ALocalUDPPortInUseFailsTheStartNamingIt)
{
  // Bound on all addresses, so the port clashes whichever local address the connection asks for.
  UdpPeer taken("0.0.0.0");
  BarionetBed bed;
  bed.Config.UDPMode = true;
  bed.Config.UDPPort = taken.Port();
  try {
    bed.Start();
    FAIL() << "started on a port in use";
  } catch (const EConnectionError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot listen on UDP port " + std::to_string(taken.Port()) + ": Address already in use");
  }
}

TEST(BarionetEngine, ConfiguredConnectionsRunInEitherMode)
{
  // The engine can only create the "Barionet" entries of the configuration below if their type is
  // registered first.
  RegisterBuiltinConnectionTypes();
  FakeDevice tcpDevice;
  UdpPeer udpDevice;
  const int udpPort = FreeUdpPort();
  TempFolder folder;
  // The stream is a temporary that is flushed and closed as this statement ends, so the file is
  // complete before the engine reads it.
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "Barionet", "ID": "bn-tcp", "Host": "127.0.0.1", "Port": )" << tcpDevice.Port()
      << R"(, "IOList": {"Relay": 2}}, {"Type": "Barionet", "ID": "bn-udp", "Host": "127.0.0.1", "Port": )"
      << udpDevice.Port() << R"(, "UDPMode": true, "UDPPort": )" << udpPort << R"(, "IOList": {"DigitalIn": 1}}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  // The two configured relays are known as parameters once the engine is initialized, before a
  // link exists.
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("bn-tcp").size(), 2u);
  engine.StartEnabledConnections();
  tcpDevice.Accept();
  tcpDevice.Send("statechange,2,1\r");
  // The connections must have been started by now: a datagram to a port that nobody has bound is
  // lost and is not sent again.
  udpDevice.SendTo(udpPort, "statechange,201,1");

  auto caption = [&](const char* iConnection, const char* iParameter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    TParameterState state;
    // A state can be present before its value is known, so both are waited for. After 30 s the
    // caption is returned as it stands and the comparison outside fails.
    while (!(engine.ParameterCache().TryGetParameterState(iConnection, iParameter, state) && state.ValueKnown) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return state.GetCurrentValueCaption();
  };
  EXPECT_EQ(caption("bn-tcp", "relay/2"), "true");
  EXPECT_EQ(caption("bn-udp", "digital/in/1"), "true");
  // Ends the engine's work while both fake devices still exist.
  engine.Finalize();
}
