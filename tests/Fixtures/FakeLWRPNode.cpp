#include "Fixtures/FakeLWRPNode.h"

#include "Protocols/Axia/LWRPLine.h"

std::unique_ptr<TLWRPConnectionConfigData> FakeLWRPNode::ConnectionConfig(const std::string& iID) const
{
  auto config = std::make_unique<TLWRPConnectionConfigData>();
  config->ID = iID;
  config->Host = "127.0.0.1";
  config->Port = Port();
  return config;
}

std::string FakeLWRPNode::ReadLine(Duration iTimeout)
{
  std::string line = fDevice.ReadLine(iTimeout);
  std::string command;
  TLWRPArguments arguments;
  TLWRPValues values;
  ParseLWRPLine(line, command, arguments, values);
  if (const auto reply = Replies.find(line); reply != Replies.end()) {
    for (const std::string& replyLine : reply->second)
      Send(replyLine);
  } else if (command == "LVL" && arguments.size() == 2) {
    Send("LVL " + arguments[0] + " " + arguments[1] + ".L LOW");
  } else if (command != "LOGIN") {
    Send(line);
  }
  return line;
}

std::vector<std::string> FakeLWRPNode::ReadLines(size_t iCount, Duration iTimeout)
{
  std::vector<std::string> lines;
  while (lines.size() < iCount)
    lines.push_back(ReadLine(iTimeout));
  return lines;
}

void FakeLWRPNode::Send(std::string_view iLine)
{
  fDevice.Send(std::string(iLine) + "\r\n");
}
