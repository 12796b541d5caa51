#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

// The Velleman K8055 (VM110) USB experiment board, driven through its public 8-byte HID reports:
// five digital and two analog inputs, eight digital and two analog outputs. The calls below keep
// one current board for the whole process, as the board maker's library does; a caller holds
// K8055::LibraryLock() across SetCurrentDevice and the calls that use it, so that another thread
// cannot switch the board in between.
namespace K8055 {

constexpr uint16_t VendorID = 0x10CF;
// Board at card address a answers as product ProductIDBase + a.
constexpr uint16_t ProductIDBase = 0x5500;
constexpr int32_t MaxCardAddress = 3;
constexpr int32_t DigitalOutputCount = 8;
constexpr int32_t DigitalInputCount = 5;
constexpr int32_t AnalogChannelCount = 2;
constexpr int32_t MaxAnalogValue = 255;

// A call that needs a board while none is current.
class EK8055Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The one lock around every use of the boards, re-entrant so that the calls may take it too.
std::recursive_mutex& LibraryLock();

// Opens the board at the card address (0..3) and makes it current: the address on success, -1
// when the address is out of range or no such board answers. A board already open stays open and
// is counted once more; each open is matched by one CloseDevice.
int32_t OpenDevice(int32_t iCardAddress);
// Closes the current board once (the last close releases it); nothing is current afterwards.
void CloseDevice();
// Makes the board at the card address current: the address, or -1 when that board is not open,
// and then no board is current, so that the calls that follow reach no other board.
int32_t SetCurrentDevice(int32_t iCardAddress);

// The inputs of the current board as its newest report gave them; every call takes what the board
// sent since the last one. Raise EK8055Error without a current board and EHIDError when the read
// fails. Bit 0 is digital input 1.
int32_t ReadAllDigital();
void ReadAllAnalog(int32_t& oValue1, int32_t& oValue2);

// Outputs of the current board; each call sends one report with the state of every output. Channels
// and values out of range change nothing. Raise EK8055Error without a current board.
void SetDigitalChannel(int32_t iChannel);
void ClearDigitalChannel(int32_t iChannel);
void SetAllDigital();
void ClearAllDigital();
void SetAnalogChannel(int32_t iChannel);
void ClearAnalogChannel(int32_t iChannel);
void SetAllAnalog();
void ClearAllAnalog();
void OutputAnalogChannel(int32_t iChannel, int32_t iValue);
void OutputAllAnalog(int32_t iValue1, int32_t iValue2);

// What one input report of the board says.
struct TInputs {
  int32_t Digital = 0;  // bit 0 is input 1
  int32_t Analog1 = 0;
  int32_t Analog2 = 0;
};
// The inputs of a report from the board, or none for a report too short to carry them.
std::optional<TInputs> DecodeInputReport(std::span<const uint8_t> iReport);

}  // namespace K8055
