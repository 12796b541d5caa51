/*
 * Checks that a byte stream is cut back into 16-byte packets wherever the reads happen to end.
 * Stream glues built request packets together, Split hands them to the splitter in chosen read
 * sizes, and a callback records what comes out. The splitter carries unfinished bytes from one
 * Feed to the next, so Clear is needed before a stream that starts afresh.
 */
#include "Protocols/DHD/DHDECPPacketSplitter.h"

#include "Protocols/DHD/DHDECPRequests.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TSplitResult {
  std::vector<uint32_t> blockIDs;
  std::vector<uint8_t> firstDataBytes;
};

std::vector<uint8_t> Stream(std::initializer_list<TDHDECPPacketBytes> iPackets)
{
  std::vector<uint8_t> bytes;
  for (const auto& packet : iPackets)
    bytes.insert(bytes.end(), packet.begin(), packet.end());
  return bytes;
}

// Feeds the stream in reads of the given sizes (the rest in one last read).
TSplitResult Split(TDHDECPPacketSplitter& ioSplitter, const std::vector<uint8_t>& iStream,
                   std::initializer_list<size_t> iReadSizes)
{
  TSplitResult result;
  const auto onPacket = [&](const TDHDECPPacket& iPacket) {
    result.blockIDs.push_back(iPacket.BlockID);
    // Data[1] is the low byte of a logic number, so it tells requests apart. The crosspoint
    // notification packet has 01 in Data[0] and 0 here.
    result.firstDataBytes.push_back(iPacket.Data[1]);
  };
  std::span<const uint8_t> rest(iStream);
  for (size_t size : iReadSizes) {
    // The read sizes must not add up to more than the stream holds, since first() and subspan() do
    // not check this.
    ioSplitter.Feed(rest.first(size), onPacket);
    rest = rest.subspan(size);
  }
  ioSplitter.Feed(rest, onPacket);
  return result;
}

}  // namespace

TEST(DHDECPPacketSplitter, JoinsAPacketSplitAcrossTwoReads)
{
  const auto stream = Stream({DHDECPLogicRequestPacket(7)});
  // Both ends are included: 0 and 16 make one of the two reads empty.
  for (size_t first = 0; first <= stream.size(); ++first) {
    TDHDECPPacketSplitter splitter;
    const auto result = Split(splitter, stream, {first});
    EXPECT_EQ(result.blockIDs, std::vector<uint32_t>{DHDECPBlockLogic}) << "first read " << first;
    EXPECT_EQ(result.firstDataBytes, std::vector<uint8_t>{7}) << "first read " << first;
    EXPECT_EQ(splitter.PendingSize(), 0u);
  }
}

TEST(DHDECPPacketSplitter, CutsManyPacketsFromReadsOfAnySize)
{
  const auto stream = Stream({DHDECPLogicRequestPacket(1), DHDECPCrosspointNotificationOnPacket(),
                              DHDECPLogicRequestPacket(3), DHDECPLogicRequestPacket(4)});
  TDHDECPPacketSplitter splitter;
  // The reads end at bytes 1, 21, 21, 24, 39 and 48, and the last brings 16 more. Packets complete
  // at 21, 39, 48 and 64.
  const auto result = Split(splitter, stream, {1, 20, 0, 3, 15, 9});
  EXPECT_EQ(result.blockIDs,
            (std::vector<uint32_t>{DHDECPBlockLogic, DHDECPBlockCrosspoint, DHDECPBlockLogic, DHDECPBlockLogic}));
  EXPECT_EQ(result.firstDataBytes, (std::vector<uint8_t>{1, 0, 3, 4}));
}

TEST(DHDECPPacketSplitter, HoldsAnIncompletePacketUntilCleared)
{
  const auto stream = Stream({DHDECPLogicRequestPacket(1), DHDECPLogicRequestPacket(2)});
  TDHDECPPacketSplitter splitter;
  int packets = 0;
  splitter.Feed(std::span(stream).first(21), [&](const TDHDECPPacket&) { ++packets; });
  EXPECT_EQ(packets, 1);
  EXPECT_EQ(splitter.PendingSize(), 5u);

  // A new link starts on a packet boundary: the stale half is forgotten.
  splitter.Clear();
  std::vector<uint32_t> firstBytes;
  // Without Clear, the 5 old bytes would shift the framing and Data[1] would read 0x11 instead of
  // 1.
  splitter.Feed(std::span(stream).first(16), [&](const TDHDECPPacket& iPacket) { firstBytes.push_back(iPacket.Data[1]); });
  EXPECT_EQ(firstBytes, std::vector<uint32_t>{1});
  EXPECT_EQ(splitter.PendingSize(), 0u);
}
