#include "Protocols/WheatNet/WheatNetDeviceProperties.h"

#include "Classes/TcpSocket.h"

TWNIPMessage RetrieveWheatNetDeviceProperties(const std::string& iHost, int iPort, int iTimeoutMs)
{
  std::string reply;
  {
    TTcpSocket link;
    link.Connect(iHost, iPort, iTimeoutMs);
    link.WriteLn("<SYS?>");
    try {
      reply = link.ReadLn(iTimeoutMs);
    } catch (const EReadTimeout&) {
      // Nothing came: the empty line fails to parse below.
    }
    link.Close();
  }
  TWNIPMessage message;
  message.Parse(reply);
  return message;
}
