#pragma once

#include <cstdint>
#include <memory>

#include "Fixtures/FakeHIDDevice.h"

// A Velleman K8055 board attached at a card address, built on a fake HID device: the test makes it
// send its inputs in the board's input report and reads back the output reports it was sent.
//
//   FakeHIDLibrary library;
//   FakeK8055Board board(library, 1);            // product 0x5501
//   board.SendInputs(0b00101, 128, 0);           // the next read delivers this report
//   EXPECT_EQ(board.Writes().back(), (TBytes{0x00, 0x05, 0x81, 0x00, 0xFF, 0, 0, 0, 0}));
class FakeK8055Board {
public:
  FakeK8055Board(FakeHIDLibrary& iLibrary, int iCardAddress);

  // Queues the report of these inputs; iDigital has input 1 in bit 0.
  void SendInputs(int iDigital, uint8_t iAnalog1, uint8_t iAnalog2);
  // Every output report so far, report ID first.
  std::vector<TBytes> Writes() const { return fDevice->Writes(); }

  FakeHIDDevice& Device() const { return *fDevice; }

private:
  std::shared_ptr<FakeHIDDevice> fDevice;
};
