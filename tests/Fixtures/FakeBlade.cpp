/*
 * Plays a device that a test drives line by line. Reading a line either answers it, when it is a
 * system query, or records it as a command; sending adds the line ending. Queries are therefore
 * answered only while the test reads.
 */
#include "Fixtures/FakeBlade.h"

#include "Protocols/WheatNet/WNIPParser.h"

#include <algorithm>

std::unique_ptr<TBladeACIConnectionConfigData> FakeBlade::ConnectionConfig(const std::string& iID) const
{
  auto config = std::make_unique<TBladeACIConnectionConfigData>();
  config->ID = iID;
  config->Host = "127.0.0.1";
  config->Port = Port();
  return config;
}

std::string FakeBlade::ReadLine(Duration iTimeout)
{
  std::string line = fDevice.ReadLine(iTimeout);
  if (line.starts_with("<SYS?"))
    AnswerQuery(line);
  else
    fCommands.push_back(line);
  return line;
}

std::vector<std::string> FakeBlade::ReadLines(size_t iCount, Duration iTimeout)
{
  std::vector<std::string> lines;
  // The time-out applies to each line, so the whole wait can be iCount times as long.
  while (lines.size() < iCount)
    lines.push_back(ReadLine(iTimeout));
  return lines;
}

void FakeBlade::Send(std::string_view iLine)
{
  fDevice.Send(std::string(iLine) + "\r\n");
}

void FakeBlade::AnswerQuery(const std::string& iLine)
{
  TWNIPMessage query;
  // The bare query names no parameters and gets every property.
  if (iLine != "<SYS?>")
    query.Parse(iLine);
  std::string reply;
  for (const auto& property : Properties) {
    const bool asked = std::any_of(query.Parameters.begin(), query.Parameters.end(),
                                   [&](const TWNIPKeyValue& iAsked) { return iAsked.Key == property.first; });
    if (iLine == "<SYS?>" || asked)
      reply += (reply.empty() ? "" : ",") + property.first + ":" + property.second;
  }
  // Stays silent when no property matches.
  if (!reply.empty())
    Send("<SYS|" + reply + ">");
}
