#include "Protocols/MQTT/MQTTClient.h"

#include "Fixtures/HangingPort.h"
#include "Fixtures/LoopbackPorts.h"
#include "Fixtures/MQTTTestPeer.h"
#include "Fixtures/MosquittoBroker.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using enum TMQTTConnectionStatus;

// The statuses a client reports, in order.
class StatusRecorder {
public:
  TMQTTClient::TStatusHandler Handler()
  {
    return [this](bool iConnected, TMQTTConnectionStatus iStatus) {
      EXPECT_EQ(iConnected, iStatus == csConnected);
      std::lock_guard guard(fLock);
      fStatuses.push_back(iStatus);
      fChanged.notify_all();
    };
  }
  // The statuses once there are at least iCount (all so far after 30 s).
  std::vector<TMQTTConnectionStatus> WaitFor(size_t iCount)
  {
    std::unique_lock lock(fLock);
    fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fStatuses.size() >= iCount; });
    return fStatuses;
  }

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  std::vector<TMQTTConnectionStatus> fStatuses;
};

TMQTTClientSettings Settings(const std::string& iHost, int iPort)
{
  TMQTTClientSettings settings;
  settings.Host = iHost;
  settings.Port = iPort;
  return settings;
}

}  // namespace

TEST(MQTTClient, TLSVerifiesTheBrokersCertificateAndHostName)
{
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "broker");
  std::filesystem::create_directories(folder.Path() / "other");
  std::filesystem::create_directories(folder.Path() / "named");
  const TTestCertificate brokerCertificate = MakeTestCertificate(folder.Path() / "broker");
  const TTestCertificate otherCertificate = MakeTestCertificate(folder.Path() / "other");
  const TTestCertificate namedCertificate = MakeTestCertificate(folder.Path() / "named", "DNS:broker.test");
  MosquittoBroker broker(TMosquittoBrokerOptions::WithTLS(brokerCertificate));
  MosquittoBroker namedBroker(TMosquittoBrokerOptions::WithTLS(namedCertificate));

  struct Case {
    const char* What;
    const MosquittoBroker& Broker;
    std::string CACertificateFile;
    bool Connects;
  };
  const Case cases[] = {
      {"trusted certificate", broker, brokerCertificate.CertificateFile, true},
      {"certificate of another issuer", broker, otherCertificate.CertificateFile, false},
      {"certificate not for this host", namedBroker, namedCertificate.CertificateFile, false},
      {"system trust store", broker, "", false},
  };
  for (const Case& c : cases) {
    StatusRecorder statuses;
    TMQTTClientSettings settings = Settings("127.0.0.1", c.Broker.Port());
    settings.UseTLS = true;
    settings.CACertificateFile = c.CACertificateFile;
    TMQTTClient client(settings, "MQTTClient test");
    client.SetHandlers(statuses.Handler(), nullptr);
    client.Connect();
    const auto expected = c.Connects ? std::vector{csConnecting, csConnected} : std::vector{csConnecting, csNotConnected};
    EXPECT_EQ(statuses.WaitFor(2), expected) << c.What;
  }
}

TEST(MQTTClient, PlainTextToATLSBrokerAndNoBrokerAtAllDoNotConnect)
{
  TempFolder folder;
  MosquittoBroker tlsBroker(TMosquittoBrokerOptions::WithTLS(MakeTestCertificate(folder.Path())));
  const LoopbackPort refusing(false);  // held, so no other test's server can take it meanwhile
  const int closedPort = refusing.Port();
  for (const std::string& host : {std::string("127.0.0.1"), std::string("")})
    for (const int port : {tlsBroker.Port(), closedPort}) {
      StatusRecorder statuses;
      TMQTTClient client(Settings(host, port), "MQTTClient test");
      client.SetHandlers(statuses.Handler(), nullptr);
      client.Connect();
      EXPECT_EQ(statuses.WaitFor(2), (std::vector{csConnecting, csNotConnected})) << host << ":" << port;
    }
}

TEST(MQTTClient, DisconnectEndsTheLinkAndReconnectingAfterALossSaysSo)
{
  MosquittoBroker broker;
  StatusRecorder statuses;
  TMQTTClient client(Settings("127.0.0.1", broker.Port()), "MQTTClient test");
  client.SetHandlers(statuses.Handler(), nullptr);
  client.Connect();
  ASSERT_EQ(statuses.WaitFor(2), (std::vector{csConnecting, csConnected}));
  client.Disconnect();
  ASSERT_EQ(statuses.WaitFor(3).back(), csNotConnected);
  client.Connect();
  ASSERT_EQ(statuses.WaitFor(5).back(), csConnected);
  broker.Stop();
  ASSERT_EQ(statuses.WaitFor(6).back(), csConnectionLost);
  broker.Start();
  client.Connect();
  const auto all = statuses.WaitFor(8);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(std::vector(all.begin() + 6, all.end()), (std::vector{csReconnecting, csConnected}));
}

TEST(MQTTClient, FreeingAClientWhoseBrokerNeverAnswersDoesNotWaitForIt)
{
  HangingPort port;
  auto client = std::make_unique<TMQTTClient>(Settings("127.0.0.1", port.Port()), "MQTTClient test");
  StatusRecorder statuses;
  client->SetHandlers(statuses.Handler(), nullptr);
  client->Connect();
  ASSERT_EQ(statuses.WaitFor(1), std::vector{csConnecting});
  const auto start = std::chrono::steady_clock::now();
  client.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}
