#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Protocols/DHD/DHD2200ConnectionConfigData.h"
#include "Protocols/DHD/DHD2200FrameHandler.h"

#include <cstdint>
#include <span>

// One DHD RM2200D console reached through its panel protocol. When the link comes up it asks for
// the state of every fader and for every source; each frame the console sends becomes parameter
// states, and set requests on a fader's channel on, cue and source become frames.
class TDHD2200Connection final : public TBaseAsyncTCPConnection {
public:
  TDHD2200Connection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TDHD2200Connection() override;

  // Queues one frame of these data bytes (code first, at most 255) for the client's write thread,
  // whole: frames from several threads never interleave. Callable from any thread.
  void SendFrame(std::span<const uint8_t> iData);

protected:
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void ClientReceive(TBaseSimpleTCPClient& iSender) override;

private:
  TDHD2200FrameHandler fFrameHandler;  // read thread, and the link-up reset of the fader status
};
