/*
 * Reads the element counts out of a node's version reply, either from a line the caller has or
 * from one asked for over a connection.
 */
#include "Protocols/Axia/LWRPNodeCounts.h"

#include "Classes/Format.h"
#include "Classes/TcpSocket.h"
#include "Protocols/Axia/LWRPLine.h"

#include <stdexcept>

TLWRPNodeCounts ReadLWRPNodeCounts(std::string_view iReply)
{
  std::string command;
  TLWRPArguments arguments;
  TLWRPValues values;
  if (!ParseLWRPLine(iReply, command, arguments, values) || command != "VER")
    throw std::runtime_error(Format("Unexpected reply: %s", iReply));
  const auto count = [&values](std::string_view iKey) {
    const auto value = values.find(iKey);
    return value != values.end() ? value->second : std::string("0");
  };
  // The order must follow the fields of TLWRPNodeCounts: all six are strings, so a swapped pair
  // would still compile.
  return {count("NDST"), count("NSRC"), count("NGPI"), count("NGPO"), count("MIX"), count("INP")};
}

TLWRPNodeCounts RetrieveLWRPNodeCounts(const std::string& iHost, int iPort, int iTimeoutMs)
{
  return ReadLWRPNodeCounts(AskLine(iHost, iPort, "VER", iTimeoutMs));
}
