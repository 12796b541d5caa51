/*
 * Checks the S101 byte framing in both directions, and the joining of packets into Ember messages
 * on top of it. Content goes through the framing functions to get delimiters, escapes and a CRC,
 * then back through a FrameDecoder one byte at a time, as it would arrive from a stream. The later
 * tests pass every decoded frame on to a MessageAssembler, which holds the state of a message
 * spread over several packets. Helpers record frames, messages and errors in logs, so a test can
 * compare both the results and the order of errors for a whole stream.
 */
#include "lib/emberplus/EmberPlusError.h"
#include "lib/emberplus/S101.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using namespace EmberPlus;
using Bytes = std::vector<uint8_t>;

namespace {

struct FeedLog {
  std::vector<Bytes> Frames;
  std::vector<int> Errors;
};

// Copies each frame out before the next byte is fed, so the log does not depend on what the
// decoder later does with its buffer. The decoder belongs to the caller and keeps its state
// between calls.
FeedLog FeedAll(S101::FrameDecoder& ioDecoder, const Bytes& iBytes)
{
  FeedLog log;
  for (uint8_t b : iBytes) {
    switch (ioDecoder.Feed(b)) {
    case S101::FrameDecoder::Result::Frame: {
      const auto frame = ioDecoder.Frame();
      log.Frames.emplace_back(frame.begin(), frame.end());
      break;
    }
    case S101::FrameDecoder::Result::Dropped: log.Errors.push_back(ioDecoder.ErrorCode()); break;
    case S101::FrameDecoder::Result::Pending: break;
    }
  }
  return log;
}

Bytes Framed(const Bytes& iContent)
{
  Bytes frame;
  S101::AppendFrame(frame, iContent);
  return frame;
}

Bytes Concat(std::initializer_list<Bytes> iParts)
{
  Bytes all;
  for (const auto& part : iParts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST(S101, CrcIsTheComplementedReflectedCcitt)
{
  // The CRC-16/X-25 check value: reflected CCITT, initial 0xFFFF, complemented at the end.
  constexpr std::string_view check = "123456789";
  const auto crc = S101::Crc({reinterpret_cast<const uint8_t*>(check.data()), check.size()});
  // Crc returns the value before the final complement, here 0x6F91. The cast is needed because ~
  // works on a promoted int, whose set upper bits would make the comparison fail.
  EXPECT_EQ(static_cast<uint16_t>(~crc), 0x906E);
}

TEST(S101, KeepAliveFramesCarryTheirCommandAndALittleEndianCrc)
{
  const Bytes content = {0x00, 0x0E, 0x02, 0x01};
  const uint16_t crc = static_cast<uint16_t>(~S101::Crc(content));
  Bytes expected = {0xFE, 0x00, 0x0E, 0x02, 0x01};
  // Builds the expected trailer by hand, low byte first. A CRC byte of 0xF8 or above becomes 0xFD
  // followed by the byte XOR 0x20, so 0xFE would be sent as 0xFD 0xDE.
  for (uint8_t b : {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)}) {
    if (b >= 0xF8)
      expected.insert(expected.end(), {0xFD, static_cast<uint8_t>(b ^ 0x20)});
    else
      expected.push_back(b);
  }
  expected.push_back(0xFF);
  EXPECT_EQ(S101::KeepAliveResponse(0), expected);

  S101::FrameDecoder decoder;
  const auto request = FeedAll(decoder, S101::KeepAliveRequest(0));
  // A fatal check, because the lines below index the first frame and must not run on an empty log.
  ASSERT_EQ(request.Frames.size(), 1u);
  EXPECT_EQ(request.Frames[0], (Bytes{0x00, 0x0E, 0x01, 0x01}));
  EXPECT_TRUE(S101::IsKeepAliveRequest(request.Frames[0]));
  EXPECT_FALSE(S101::IsKeepAliveRequest(content));
}

TEST(S101, EscapedBytesAndCrcSurviveFeedingOneByteAtATime)
{
  // Content with every reserved byte, and a last byte chosen so that the CRC needs escaping too.
  Bytes content = {0x00, 0x0E, 0x00, 0x01, 0xFE, 0xFF, 0xFD, 0xF8, 0xFC, 0x7F, 0x00};
  for (int last = 0; last < 256; ++last) {
    content.back() = static_cast<uint8_t>(last);
    const uint16_t crc = static_cast<uint16_t>(~S101::Crc(content));
    if ((crc & 0xFF) >= 0xF8 && (crc >> 8) >= 0xF8)
      break;
    if (last == 255)
      content.back() = 0;  // no such byte: the CRC escape is then covered partly
  }
  const Bytes frame = Framed(content);
  // The range leaves out the opening 0xFE and closing 0xFF, which stay unescaped. Seven 0xFD bytes
  // are five escapes for the reserved content bytes plus two for the CRC; 0x7F needs none.
  for (uint8_t reserved : {0xFE, 0xFF, 0xFD, 0xF8, 0xFC})
    EXPECT_EQ(std::count(frame.begin() + 1, frame.end() - 1, reserved), reserved == 0xFD ? 7 : 0)
        << "byte " << int(reserved);

  S101::FrameDecoder decoder;
  for (size_t i = 0; i < frame.size(); ++i) {
    const auto result = decoder.Feed(frame[i]);
    if (i + 1 < frame.size()) {
      ASSERT_EQ(result, S101::FrameDecoder::Result::Pending) << "at byte " << i;
    } else {
      ASSERT_EQ(result, S101::FrameDecoder::Result::Frame);
      EXPECT_EQ(Bytes(decoder.Frame().begin(), decoder.Frame().end()), content);
    }
  }
}

TEST(S101, ABadFrameIsReportedOnceAndReadingResumesAtTheNextFrame)
{
  const Bytes good = Framed({0x00, 0x0E, 0x01, 0x01});
  Bytes badCrc = good;
  // Index 3 is the command because the opening 0xFE comes first and nothing before it is escaped.
  // 0x01 becomes 0x05, which needs no escape either, so only the CRC check can reject the frame.
  badCrc[3] ^= 0x04;  // the command byte: keep-alive request becomes something else
  Bytes tooLarge = {0xFE};
  tooLarge.insert(tooLarge.end(), S101::MaxFrameSize + 100, 0x11);
  tooLarge.push_back(0xFF);

  // Each bad sequence must give exactly one error, even when more of its bytes follow the point of
  // failure. The one cut short has no 0xFF: the 0xFE of the good frame both ends it with an error
  // and starts the next frame.
  const struct {
    const char* name;
    Bytes bad;
    int error;
  } cases[] = {
      {"bad CRC", badCrc, ErrorS101BadCrc},
      {"reserved byte inside", {0xFE, 0x00, 0x0E, 0xFA, 0x01, 0x01, 0xFF}, ErrorS101MalformedFrame},
      {"double escape", {0xFE, 0x00, 0xFD, 0xFD, 0x01, 0xFF}, ErrorS101MalformedFrame},
      {"too short", {0xFE, 0x00, 0x0E, 0xFF}, ErrorS101MalformedFrame},
      {"cut short by BOF", {0xFE, 0x00, 0x0E, 0x01}, ErrorS101MalformedFrame},
      {"too large", tooLarge, ErrorS101FrameTooLarge},
  };
  for (const auto& c : cases) {
    S101::FrameDecoder decoder;
    // The two leading bytes lie outside any frame and must be skipped without an error.
    const auto log = FeedAll(decoder, Concat({{0x12, 0x34}, c.bad, good}));
    EXPECT_EQ(log.Errors, std::vector<int>{c.error}) << c.name;
    ASSERT_EQ(log.Frames.size(), 1u) << c.name;
    EXPECT_EQ(log.Frames[0], (Bytes{0x00, 0x0E, 0x01, 0x01})) << c.name;
  }
}

namespace {

struct AssemblyLog {
  std::vector<Bytes> Messages;
  int OtherPackages = 0;
  std::vector<int> Errors;
};

// Runs a stream through one decoder and one assembler. Frames the decoder drops are not logged, so
// Errors holds only what the assembler reports.
AssemblyLog Assemble(const Bytes& iStream)
{
  S101::FrameDecoder decoder;
  S101::MessageAssembler assembler;
  AssemblyLog log;
  for (uint8_t b : iStream) {
    if (decoder.Feed(b) != S101::FrameDecoder::Result::Frame)
      continue;
    const auto result = assembler.Add(decoder.Frame());
    // Checked apart from the result, since a single packet can both interrupt an unfinished
    // message and complete its own. Logging it first puts the interruption ahead of any error from
    // the same packet.
    if (assembler.Interrupted())
      log.Errors.push_back(ErrorEmberMessageInterrupted);
    switch (result) {
    case S101::MessageAssembler::Result::Message:
      log.Messages.emplace_back(assembler.Message().begin(), assembler.Message().end());
      break;
    case S101::MessageAssembler::Result::OtherPackage: ++log.OtherPackages; break;
    case S101::MessageAssembler::Result::Dropped: log.Errors.push_back(assembler.ErrorCode()); break;
    case S101::MessageAssembler::Result::Pending: break;
    }
  }
  return log;
}

// In the flags, 0x80 marks the first packet of a message, 0x40 the last, 0xC0 a message in one
// packet, 0x00 a middle packet and 0x20 an empty one. The byte at index 6 counts the header bytes
// after it, here two, so the payload starts at index 9.
Bytes Packet(uint8_t iFlags, const Bytes& iPayload)
{
  Bytes content = {0x00, 0x0E, 0x00, 0x01, iFlags, 0x01, 0x02, 0x1E, 0x02};
  content.insert(content.end(), iPayload.begin(), iPayload.end());
  return Framed(content);
}

}  // namespace

TEST(S101, MultiPacketMessagesAreJoinedInOrder)
{
  Bytes payload(2500);
  // The pattern runs through all 256 byte values, so reserved ones are escaped too. The 1000-byte
  // steps start at different values (0, 88, 176), so swapped packets would show.
  for (size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<uint8_t>(i * 7);
  const Bytes stream = S101::FrameEmberMessage(payload, 0, 1000);
  // An unescaped 0xFE appears only at the start of a frame, so counting it counts the packets:
  // 2500 bytes split at 1000 need three.
  EXPECT_EQ(std::count(stream.begin(), stream.end(), 0xFE), 3);

  const auto log = Assemble(stream);
  EXPECT_TRUE(log.Errors.empty());
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_EQ(log.Messages[0], payload);
}

TEST(S101, PacketsOutOfSequenceAreDropped)
{
  const auto log = Assemble(Concat({
      Packet(0x00, {1, 2}),                    // a middle packet without a first one
      Packet(0x80, {3}), Packet(0xC0, {4, 5}),  // a new message interrupts the unfinished one
      Packet(0x20, {}),                         // an empty packet changes nothing
      Packet(0x40, {6}),                        // a last packet without a first one
      S101::KeepAliveRequest(0),
  }));
  // The middle error comes from the same packet that delivers {4, 5}; the byte 3 of the
  // interrupted message is lost.
  EXPECT_EQ(log.Errors, (std::vector<int>{ErrorEmberPackageOutOfSequence, ErrorEmberMessageInterrupted,
                                          ErrorEmberPackageOutOfSequence}));
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_EQ(log.Messages[0], (Bytes{4, 5}));
  EXPECT_EQ(log.OtherPackages, 1);
}

TEST(S101, AMessageAboveTheLimitIsDroppedAndTheNextOneRead)
{
  const Bytes chunk(60000, 0x11);
  Bytes stream = Packet(0x80, chunk);
  // Adds middle packets until the total exceeds the limit. With a limit of 150000, for example,
  // two would be added, bringing the total to 180000.
  for (size_t size = chunk.size(); size <= S101::MaxMessageSize; size += chunk.size())
    stream = Concat({stream, Packet(0x00, chunk)});
  stream = Concat({stream, Packet(0x40, chunk), Packet(0xC0, {9})});

  const auto log = Assemble(stream);
  // A single error means that the closing 0x40 packet of the dropped message must not be reported
  // as out of sequence.
  EXPECT_EQ(log.Errors, std::vector<int>{ErrorEmberMessageTooLarge});
  ASSERT_EQ(log.Messages.size(), 1u);
  EXPECT_EQ(log.Messages[0], Bytes{9});
}

TEST(S101, HeaderLongerThanThePacketIsMalformed)
{
  // The header announces five more bytes but only 0x1E follows. The CRC is valid, so the frame
  // passes the decoder and the assembler has to reject it.
  const auto log = Assemble(Framed({0x00, 0x0E, 0x00, 0x01, 0xC0, 0x01, 0x05, 0x1E}));
  EXPECT_EQ(log.Errors, std::vector<int>{ErrorEmberMalformedPackage});
  EXPECT_TRUE(log.Messages.empty());
}
