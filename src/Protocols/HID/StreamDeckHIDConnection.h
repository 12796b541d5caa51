#pragma once

#include <vector>

#include "Protocols/HID/BaseHIDConnection.h"
#include "Protocols/HID/StreamDeckHIDConnectionConfigData.h"
#include "Protocols/HID/StreamDeckHIDDevice.h"

// Turns an Elgato Stream Deck into parameters. Every key N (from 1) publishes "key/N/down" when it
// goes down or up and "key/N/press" when it goes down; every key shows its number on the colours of
// the state that set requests to "key/N/state/<off|on|hot>" choose; "brightness" sets the
// backlight. Stopping resets the keypad.
//
// Key reports are handled on the read thread, which never draws nor writes; pictures are drawn and
// uploaded by the thread that starts the connection and by the set-request thread.
class TStreamDeckHIDConnection final : public TBaseHIDConnection {
public:
  TStreamDeckHIDConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);

protected:
  THIDDeviceClass GetDeviceClass() const override;
  // Fails with "Unable to determine Stream Deck model from VID/PID" for IDs of no known model, before
  // the device is opened; otherwise opens it, sets full brightness and draws every key.
  void DoStart() override;
  // Resets the keypad, then closes it.
  void DoStop() override;
  void HandleReport(std::span<const uint8_t> iReport) override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

private:
  // What set requests chose for a key; the set-request thread's.
  struct TKeyInfo {
    TKeyState State = TKeyState::ksOff;
    TColor Color = 0;  // the colour last accepted on the key's colour path; drawing does not use it
  };

  TBaseStreamDeckHIDDevice& StreamDeck() const { return static_cast<TBaseStreamDeckHIDDevice&>(Device()); }
  // Draws key N (from 1) in the colours of its state and uploads the picture.
  void DrawKey(int iKey);
  // Key N (from 1) of the model, or none.
  TKeyInfo* KeyInfo(int64_t iKey);

  TStreamDeckHIDConnectionConfigData& fStreamDeckHIDConfigData;
  TStreamDeckModel fModel = TStreamDeckModel::sdmUnknown;
  int fKeyCount = 0;
  bool fDeviceOpen = false;
  std::vector<TKeyInfo> fKeyState;  // by key number: entry 0 is not used
  std::vector<bool> fLastDown;  // the read thread's: by key from 0, the state of the last key report
};
