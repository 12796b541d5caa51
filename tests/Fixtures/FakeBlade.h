#pragma once

#include "Fixtures/FakeDevice.h"
#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A WheatNet Blade on 127.0.0.1 that speaks the automation control interface, driven from one
// thread at a time like FakeDevice (every wait has a time-out).
//
// ReadLine records each line the connection sent and answers a system query as a Blade does:
// "<SYS?>" with every property, "<SYS?TEMP>" and the like with the properties asked for (no answer
// when it knows none of them). Every other line (subscriptions, set lines) is a command.
//
//   FakeBlade blade;
//   auto config = blade.ConnectionConfig("blade-1");
//   ... start a connection with it ...
//   blade.Accept();
//   EXPECT_EQ(blade.ReadLine(), "<SYS?>");
//   blade.Send("<SLIOEVENT:7|LVL:1>");
class FakeBlade {
public:
  using Duration = FakeDevice::Duration;

  int Port() const { return fDevice.Port(); }
  // A fresh connection configuration with this ID that reaches this Blade.
  std::unique_ptr<TBladeACIConnectionConfigData> ConnectionConfig(const std::string& iID) const;
  FakeDevice& Device() { return fDevice; }

  void Accept(Duration iTimeout = FakeDevice::DefaultTimeout) { fDevice.Accept(iTimeout); }
  std::string ReadLine(Duration iTimeout = FakeDevice::DefaultTimeout);
  std::vector<std::string> ReadLines(size_t iCount, Duration iTimeout = FakeDevice::DefaultTimeout);
  // Every line read so far that was not a system query, over all links.
  const std::vector<std::string>& Commands() const { return fCommands; }
  // Sends one message line with its CR LF.
  void Send(std::string_view iLine);

  // What the Blade answers queries with, in this order.
  std::vector<std::pair<std::string, std::string>> Properties = {
      {"MODEL", "BLADE-3"}, {"VERSION", "3.7.2"}, {"AUTO", "1.1"}, {"TEMP", "41.5"},
      {"BLID", "14"},       {"SLIO", "128"},      {"LIO", "12"},   {"UMIX", "2"}};

private:
  void AnswerQuery(const std::string& iLine);

  FakeDevice fDevice;
  std::vector<std::string> fCommands;
};
