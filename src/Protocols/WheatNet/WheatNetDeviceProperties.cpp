#include "Protocols/WheatNet/WheatNetDeviceProperties.h"

#include "Classes/TcpSocket.h"

TWNIPMessage RetrieveWheatNetDeviceProperties(const std::string& iHost, int iPort, int iTimeoutMs)
{
  // A reply that did not come in time is an empty line, which fails to parse.
  TWNIPMessage message;
  message.Parse(AskLine(iHost, iPort, "<SYS?>", iTimeoutMs));
  return message;
}
