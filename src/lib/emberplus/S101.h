#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// S101 framing of Ember+ (Lawo, "Ember+ Documentation", chapter "S101 Framing").
namespace EmberPlus::S101 {

// Frame delimiters and escaping: a frame runs from BOF to EOF; inside it every byte from 0xF8
// up is sent as CE followed by the byte XOR 0x20.
inline constexpr uint8_t BeginOfFrame = 0xFE;
inline constexpr uint8_t EndOfFrame = 0xFF;
inline constexpr uint8_t ControlEscape = 0xFD;
inline constexpr uint8_t EscapeXor = 0x20;
inline constexpr uint8_t FirstEscapedByte = 0xF8;

// Message header: slot, message type, command, version; an EmBER packet adds flags, DTD and the
// application bytes.
inline constexpr uint8_t MessageTypeEmber = 0x0E;
inline constexpr uint8_t CommandEmberPacket = 0x00;
inline constexpr uint8_t CommandKeepAliveRequest = 0x01;
inline constexpr uint8_t CommandKeepAliveResponse = 0x02;
inline constexpr uint8_t Version = 0x01;
inline constexpr uint8_t FlagFirstPacket = 0x80;
inline constexpr uint8_t FlagLastPacket = 0x40;
inline constexpr uint8_t FlagSinglePacket = FlagFirstPacket | FlagLastPacket;
inline constexpr uint8_t FlagEmptyPacket = 0x20;
inline constexpr uint8_t DtdGlow = 0x01;
// Glow DTD version 2.30, sent as the two application bytes minor, major (as libember_slim does).
inline constexpr uint8_t GlowDtdVersionMinor = 0x1E;
inline constexpr uint8_t GlowDtdVersionMajor = 0x02;

// Bytes of a received frame once unescaped, CRC included, and of one reassembled message:
// a provider cannot make the reader hold more than this.
inline constexpr size_t MaxFrameSize = 64 * 1024;
inline constexpr size_t MaxMessageSize = 1024 * 1024;

// CRC-CCITT as S101 uses it: polynomial 0x1021 processed reflected (0x8408), initial value
// 0xFFFF, complemented at the end and sent least significant byte first.
uint16_t Crc(std::span<const uint8_t> iBytes, uint16_t iCrc = 0xFFFF);

// One frame around iContent (header and payload, unescaped): BOF, the escaped content and CRC, EOF.
void AppendFrame(std::vector<uint8_t>& ioOut, std::span<const uint8_t> iContent);

std::vector<uint8_t> KeepAliveRequest(uint8_t iSlot = 0);
std::vector<uint8_t> KeepAliveResponse(uint8_t iSlot = 0);

// Frames an EmBER message carrying Glow, split into packets of at most iMaxPayloadPerPacket
// payload bytes with the first/last flags set as the framing asks.
std::vector<uint8_t> FrameEmberMessage(std::span<const uint8_t> iPayload, uint8_t iSlot = 0,
                                       size_t iMaxPayloadPerPacket = 1024);

// True for the content of a keep-alive request frame.
bool IsKeepAliveRequest(std::span<const uint8_t> iContent);

// Takes the received byte stream apart into frame contents, one byte at a time, so a frame may
// arrive in any number of pieces. A frame with a bad CRC, a byte that may not appear inside a
// frame, a frame cut short by a new BOF or one above MaxFrameSize is dropped as a whole and
// reported once; reading then resumes at the next BOF. Bytes outside frames are skipped.
class FrameDecoder {
public:
  enum class Result { Pending, Frame, Dropped };

  Result Feed(uint8_t iByte);

  // After Result::Frame: the unescaped content without BOF, CRC and EOF.
  std::span<const uint8_t> Frame() const { return {fBuffer.data(), fBuffer.size() - 2}; }
  // After Result::Dropped.
  int ErrorCode() const { return fErrorCode; }
  const std::string& ErrorText() const { return fErrorText; }

private:
  Result Drop(int iCode, const char* iText);

  std::vector<uint8_t> fBuffer;
  bool fInFrame = false;
  bool fEscaped = false;
  int fErrorCode = 0;
  std::string fErrorText;
};

// Joins the payloads of the EmBER packets of one message (first packet to last packet). A packet
// out of sequence or a message above MaxMessageSize is dropped and reported once; the rest of
// that message is passed over until the next first packet. Everything that is not an EmBER packet
// with Glow (keep-alives, other commands and DTDs) is handed back as another package.
class MessageAssembler {
public:
  enum class Result { Pending, Message, OtherPackage, Dropped };

  Result Add(std::span<const uint8_t> iContent);

  // After Result::Message: the BER bytes of the whole message.
  std::span<const uint8_t> Message() const { return fMessage; }
  // After any result: this packet began a new message while the previous one was unfinished,
  // which is lost (ErrorEmberMessageInterrupted).
  bool Interrupted() const { return fInterrupted; }
  // After Result::Dropped.
  int ErrorCode() const { return fErrorCode; }
  const std::string& ErrorText() const { return fErrorText; }

private:
  Result Drop(int iCode, const char* iText);

  std::vector<uint8_t> fMessage;
  bool fInMessage = false;
  bool fComplete = false;
  bool fInterrupted = false;
  bool fSkipping = false;  // inside a dropped message: its remaining packets are ignored
  int fErrorCode = 0;
  std::string fErrorText;
};

}  // namespace EmberPlus::S101
