/*
 * Builds S101 frames and takes received ones apart. On the way out, content gets its CRC, is
 * escaped and is put between the delimiters, with long messages split over several packets. On the
 * way in, FrameDecoder turns single bytes into checked frame contents and MessageAssembler joins
 * the payloads of those contents into whole messages. Both keep their last result in a member
 * buffer, so it must be read before more input is fed to them.
 */
#include "lib/emberplus/S101.h"

#include "lib/emberplus/EmberPlusError.h"

#include <algorithm>
#include <array>

namespace EmberPlus::S101 {

namespace {

// Table of the reflected CCITT polynomial, one entry per byte value.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
  // Each entry is the byte run through eight shift steps. Value 1 goes 0x8408, 0x4204, 0x2102,
  // 0x1081, 0x8C48, 0x4624, 0x2312 and ends as 0x1189.
  std::array<uint16_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned crc = value;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    table[value] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr auto CrcTable = MakeCrcTable();

void AppendEscaped(std::vector<uint8_t>& ioOut, uint8_t iByte)
{
  // 0xFE becomes 0xFD 0xDE, while 0xF7 passes unchanged. The XOR maps 0xF8-0xFF to 0xD8-0xDF, so
  // an escaped byte cannot be mistaken for a delimiter.
  if (iByte >= FirstEscapedByte) {
    ioOut.push_back(ControlEscape);
    ioOut.push_back(iByte ^ EscapeXor);
  } else {
    ioOut.push_back(iByte);
  }
}

std::vector<uint8_t> KeepAlive(uint8_t iSlot, uint8_t iCommand)
{
  const uint8_t content[] = {iSlot, MessageTypeEmber, iCommand, Version};
  std::vector<uint8_t> frame;
  AppendFrame(frame, content);
  return frame;
}

// slot, message type, command, version, flags, DTD, application byte count
constexpr size_t EmberHeaderSize = 7;

}  // namespace

// Returns the running value without the final complement, so a result can be passed back as iCrc
// to continue over more bytes. Callers complement it themselves.
uint16_t Crc(std::span<const uint8_t> iBytes, uint16_t iCrc)
{
  for (uint8_t b : iBytes)
    iCrc = static_cast<uint16_t>((iCrc >> 8) ^ CrcTable[(iCrc ^ b) & 0xFF]);
  return iCrc;
}

void AppendFrame(std::vector<uint8_t>& ioOut, std::span<const uint8_t> iContent)
{
  // Taken over the unescaped content, as the decoder checks it after unescaping. The CRC bytes are
  // escaped as well, since they may fall in the reserved range.
  const uint16_t crc = static_cast<uint16_t>(~Crc(iContent));
  ioOut.push_back(BeginOfFrame);
  for (uint8_t b : iContent)
    AppendEscaped(ioOut, b);
  AppendEscaped(ioOut, static_cast<uint8_t>(crc & 0xFF));
  AppendEscaped(ioOut, static_cast<uint8_t>(crc >> 8));
  ioOut.push_back(EndOfFrame);
}

std::vector<uint8_t> KeepAliveRequest(uint8_t iSlot)
{
  return KeepAlive(iSlot, CommandKeepAliveRequest);
}

std::vector<uint8_t> KeepAliveResponse(uint8_t iSlot)
{
  return KeepAlive(iSlot, CommandKeepAliveResponse);
}

std::vector<uint8_t> FrameEmberMessage(std::span<const uint8_t> iPayload, uint8_t iSlot, size_t iMaxPayloadPerPacket)
{
  std::vector<uint8_t> frames;
  std::vector<uint8_t> content;
  size_t offset = 0;
  // Runs at least once, so an empty payload gives one packet with both flags. 2500 bytes at 1024
  // per packet give 1024, 1024 and 452 with flags 0x80, 0x00 and 0x40. iMaxPayloadPerPacket must
  // be at least 1 for the offset to advance.
  do {
    const size_t count = std::min(iMaxPayloadPerPacket, iPayload.size() - offset);
    uint8_t flags = 0;
    if (offset == 0)
      flags |= FlagFirstPacket;
    if (offset + count == iPayload.size())
      flags |= FlagLastPacket;
    content = {iSlot, MessageTypeEmber, CommandEmberPacket, Version, flags, DtdGlow, 2, GlowDtdVersionMinor,
               GlowDtdVersionMajor};
    content.insert(content.end(), iPayload.begin() + static_cast<std::ptrdiff_t>(offset),
                   iPayload.begin() + static_cast<std::ptrdiff_t>(offset + count));
    AppendFrame(frames, content);
    offset += count;
  } while (offset < iPayload.size());
  return frames;
}

bool IsKeepAliveRequest(std::span<const uint8_t> iContent)
{
  return iContent.size() >= 3 && iContent[1] == MessageTypeEmber && iContent[2] == CommandKeepAliveRequest;
}

FrameDecoder::Result FrameDecoder::Drop(int iCode, const char* iText)
{
  fInFrame = false;
  fEscaped = false;
  fBuffer.clear();
  fErrorCode = iCode;
  fErrorText = iText;
  return Result::Dropped;
}

FrameDecoder::Result FrameDecoder::Feed(uint8_t iByte)
{
  if (!fInFrame) {
    if (iByte == BeginOfFrame) {
      fInFrame = true;
      fEscaped = false;
      fBuffer.clear();
    }
    return Result::Pending;
  }

  switch (iByte) {
  case BeginOfFrame: {
    // Drop leaves the frame state, so it is entered again below: this BOF ends the old frame and
    // also starts the next one.
    const auto result = Drop(ErrorS101MalformedFrame, "S101 frame cut short by a new frame");
    fInFrame = true;  // the new frame is read
    return result;
  }
  case EndOfFrame: {
    if (fEscaped || fBuffer.size() < 2 + 4)  // at least slot, message type, command, version and the CRC
      return Drop(ErrorS101MalformedFrame, "S101 frame too short or ending in an escape");
    const std::span<const uint8_t> content(fBuffer.data(), fBuffer.size() - 2);
    // The CRC arrives low byte first: 0x34 0x12 is read as 0x1234.
    const uint16_t received = static_cast<uint16_t>(fBuffer[fBuffer.size() - 2] | (fBuffer.back() << 8));
    if (static_cast<uint16_t>(~Crc(content)) != received)
      return Drop(ErrorS101BadCrc, "S101 frame with a bad CRC");
    // fBuffer is kept for Frame(), which cuts off the CRC. The next BOF clears it.
    fInFrame = false;
    return Result::Frame;
  }
  case ControlEscape:
    if (fEscaped)
      return Drop(ErrorS101MalformedFrame, "S101 escape followed by an escape");
    fEscaped = true;
    return Result::Pending;
  default:
    // Tests the raw byte, so it also applies right after an escape. The cases above leave
    // 0xF8-0xFC to be caught here.
    if (iByte >= FirstEscapedByte)
      return Drop(ErrorS101MalformedFrame, "S101 frame holds an unescaped reserved byte");
    if (fBuffer.size() == MaxFrameSize)
      return Drop(ErrorS101FrameTooLarge, "S101 frame too large");
    fBuffer.push_back(fEscaped ? iByte ^ EscapeXor : iByte);
    fEscaped = false;
    return Result::Pending;
  }
}

MessageAssembler::Result MessageAssembler::Drop(int iCode, const char* iText)
{
  fInMessage = false;
  fMessage.clear();
  fErrorCode = iCode;
  fErrorText = iText;
  return Result::Dropped;
}

MessageAssembler::Result MessageAssembler::Add(std::span<const uint8_t> iContent)
{
  fInterrupted = false;
  // Clearing waits until this call so that Message() can be read. Any next package ends its
  // validity, even a keep-alive.
  if (fComplete) {  // the previous message has been handed out
    fComplete = false;
    fMessage.clear();
  }
  if (iContent.size() < 4 || iContent[1] != MessageTypeEmber || iContent[2] != CommandEmberPacket)
    return Result::OtherPackage;
  // The size is tested first because iContent[6] is the application byte count. With a count of 2
  // the header takes 9 bytes.
  if (iContent.size() < EmberHeaderSize || iContent.size() < EmberHeaderSize + iContent[6])
    return Drop(ErrorEmberMalformedPackage, "EmBER packet header truncated");
  if (iContent[5] != DtdGlow)
    return Result::OtherPackage;

  const uint8_t flags = iContent[4];
  if (flags & FlagEmptyPacket)
    return Result::Pending;
  if (flags & FlagFirstPacket) {
    // Reported through a flag instead of Dropped, because this packet is itself good and its
    // payload is still used.
    fInterrupted = fInMessage;
    fInMessage = true;
    fSkipping = false;
    fMessage.clear();
  } else if (!fInMessage) {
    // The rest of a message already reported is passed over without a report for each packet.
    const bool reported = fSkipping;
    // The last packet ends the skipping, so a later stray packet is reported again.
    fSkipping = !(flags & FlagLastPacket);
    if (reported)
      return Result::Pending;
    return Drop(ErrorEmberPackageOutOfSequence, "EmBER packet without its first packet");
  }

  const auto payload = iContent.subspan(EmberHeaderSize + iContent[6]);
  // fMessage never exceeds the maximum, so the subtraction cannot wrap, whereas adding the sizes
  // first could in principle overflow.
  if (payload.size() > MaxMessageSize - fMessage.size()) {
    fSkipping = !(flags & FlagLastPacket);
    return Drop(ErrorEmberMessageTooLarge, "EmBER message too large");
  }
  fMessage.insert(fMessage.end(), payload.begin(), payload.end());

  if (flags & FlagLastPacket) {
    fInMessage = false;
    fComplete = true;
    return Result::Message;
  }
  return Result::Pending;
}

}  // namespace EmberPlus::S101
