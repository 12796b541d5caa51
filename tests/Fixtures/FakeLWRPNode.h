#pragma once

#include "Fixtures/FakeDevice.h"
#include "Protocols/Axia/LWRPConnectionConfigData.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A Livewire node on 127.0.0.1 that speaks the routing protocol, driven from one thread at a time
// like FakeDevice (every wait has a time-out).
//
// ReadLine records each line the connection sent and answers it as a node does: a query found in
// Replies with its lines ("VER", "SRC", "STAT DST", "ADD GPI", "MIX", "FPSTAT" and so on), a level
// detector's set-up with the silence of its channel's left side, a line that changes something
// ("DST 4 NAME:..", "GPO 2 xxLxx", "MIX 1 2:0") with itself, as the node reports every change it
// makes; "LOGIN" gets no answer.
//
//   FakeLWRPNode node;
//   auto config = node.ConnectionConfig("node-1");
//   ... start a connection with it ...
//   node.Accept();
//   EXPECT_EQ(node.ReadLine(), "LOGIN ");
//   node.Send("GPI 1 hhlhh");
class FakeLWRPNode {
public:
  using Duration = FakeDevice::Duration;

  int Port() const { return fDevice.Port(); }
  // A fresh connection configuration with this ID that reaches this node.
  std::unique_ptr<TLWRPConnectionConfigData> ConnectionConfig(const std::string& iID) const;
  FakeDevice& Device() { return fDevice; }

  void Accept(Duration iTimeout = FakeDevice::DefaultTimeout) { fDevice.Accept(iTimeout); }
  std::string ReadLine(Duration iTimeout = FakeDevice::DefaultTimeout);
  std::vector<std::string> ReadLines(size_t iCount, Duration iTimeout = FakeDevice::DefaultTimeout);
  // Sends one line with its CR LF.
  void Send(std::string_view iLine);

  std::map<std::string, std::vector<std::string>> Replies = {
      {"VER",
       {R"(VER LWRP:1.4.2 DEVN:"Studio A" SYSV:2.1.0 NSRC:2 NDST:2 NGPI:2 NGPO:2 MIX:2 INP:2 PRODUCT:"xNode" MODEL:"AES" SVER:"2.1.0")"}},
      {"SRC", {R"(SRC 1 PSNM:"Mic 1" RTPE:1 RTPA:"239.192.0.1" NCHN:1 INGN:0)",
               R"(SRC 2 PSNM:"Mic 2" RTPE:0 RTPA:"239.192.0.2" NCHN:2 INGN:-15)"}},
      {"STAT SRC", {"STAT SRC 1 ADDR:239.192.0.1", "STAT SRC 2 ADDR:239.192.0.2"}},
      {"DST", {R"(DST 1 NAME:"Air" ADDR:"239.192.0.9" NCHN:2 OUGN:0)", R"(DST 2 NAME:"Rec" ADDR:"" NCHN:2 OUGN:30)"}},
      {"STAT DST", {"STAT DST 1 STREAM:UP RADDR:239.192.0.9", "STAT DST 2 STREAM:DOWN RADDR:0.0.0.0"}},
      {"ADD GPI", {"GPI 1 hhhhh", "GPI 2 lhhhh"}},
      {"ADD GPO", {"GPO 1 hhhhh", "GPO 2 hhhhl"}},
      {"MIX", {"MIX 1 1:0 2:-120", "MIX 2 2:0"}},
      {"STAT ICH", {"STAT ICH 1 AESSYNC:OK", "STAT ICH 2 AESSYNC:NONE"}},
      {"FPSTAT", {"FPSTAT PSU:1 POE:0 NET0:1 NET1:0 TEMP:41.5"}},
  };

private:
  FakeDevice fDevice;
};
