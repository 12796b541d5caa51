/*
 * Answers an Ember+ consumer by looking up whole request frames in a table. SetDirectory builds
 * the frame a consumer sends to ask for a path and files the framed reply under it. ReadFrame cuts
 * the next frame out of the stream and, if the table knows it, has Answer log the path and send
 * the reply. A directory must therefore be set before its request is read, or ReadRequest hands
 * that request to the test as an ordinary frame.
 */
#include "Fixtures/FakeEmberPlusProvider.h"

using namespace HandGlow;

void FakeEmberPlusProvider::SetDirectory(const Path& iPath, const Bytes& iGlow, uint8_t iQualifiedTag)
{
  // The request's bytes are the key, so setting the same path and tag again replaces the reply,
  // while another tag makes a separate entry.
  fDirectories[GetDirectory(iPath, iQualifiedTag)] = {iPath, Frame(iGlow)};
}

void FakeEmberPlusProvider::ServeStudioTree()
{
  const auto parameter = [](int iNumber, std::initializer_list<Bytes> iContents) {
    return Tlv(0x61, {Member(0, Int(iNumber)), Contents(iContents)});
  };
  // Access 3 is read-write. The parameters id and fire below carry their own values, 1 for
  // read-only and 2 for write-only.
  const Bytes readWrite = Member(5, Int(3));
  // The root reply names the two nodes without their children, so the consumer has to ask for each
  // node's directory.
  SetDirectory({}, Root({Tlv(0x63, {Member(0, Int(1)), Contents({Member(0, Utf8("mixer")), Member(1, Utf8("Mixer"))})}),
                         Tlv(0x63, {Member(0, Int(2)), Contents({Member(0, Utf8("router"))})})}));
  SetDirectory(
      {1},
      Root({Tlv(0x63,
                {Member(0, Int(1)),
                 Children({parameter(1, {Member(0, Utf8("gain")), Member(1, Utf8("Gain")), Member(2, Int(123)),
                                         readWrite, Member(8, Int(10))}),
                           parameter(2, {Member(0, Utf8("level")), Member(2, Bytes{0x09, 0x03, 0xC0, 0x05, 0xF1}),
                                         readWrite}),
                           parameter(3, {Member(0, Utf8("name")), Member(2, Utf8("Mic")), readWrite}),
                           parameter(4, {Member(0, Utf8("mute")), Member(2, Bool(true)), readWrite}),
                           parameter(5, {Member(0, Utf8("mode")), Member(2, Int(2)), readWrite,
                                         Member(7, Utf8("A\nB\nC")), Member(13, Int(6))}),
                           parameter(6, {Member(0, Utf8("id")), Member(2, Octets({0x01, 0xAB})), Member(5, Int(1))}),
                           parameter(7, {Member(0, Utf8("fire")), Member(5, Int(2)), Member(13, Int(5))})})})}));
  // This reply describes the matrix but holds no connections; those come only with the directory
  // of {2, 1}.
  SetDirectory({2}, Root({Tlv(0x71, {Member(0, Oid({2, 1})),
                                     Contents({Member(0, Utf8("matrix")), Member(1, Utf8("Matrix")), Member(2, Int(0)),
                                               Member(4, Int(4)), Member(5, Int(8))})})}));
  const auto connection = [](int iTarget, const std::vector<int>& iSources) {
    return Member(0, Tlv(0x70, {Member(0, Int(iTarget)), Member(1, Oid(iSources))}));
  };
  // Filed under tag 0x71 because the request for a matrix wraps its path in a qualified matrix,
  // which gives other bytes than a node request.
  SetDirectory({2, 1},
               Root({Tlv(0x71, {Member(0, Oid({2, 1})), Member(5, Tlv(0x30, {connection(1, {3}), connection(2, {5, 1})}))})}),
               0x71);
}

FakeEmberPlusProvider::Bytes FakeEmberPlusProvider::ReadFrame(bool iAnswer, Duration iTimeout)
{
  Bytes frame;
  while (frame.empty() || frame.back() != 0xFF) {
    // Reading single bytes leaves the following frame untouched in the device's buffer. Bytes
    // before the first 0xFE are skipped, and the frame ends at the next 0xFF, which byte stuffing
    // keeps out of the content.
    const auto byte = static_cast<uint8_t>(fDevice.ReadBytes(1, iTimeout)[0]);
    if (frame.empty() && byte != 0xFE)
      continue;
    frame.push_back(byte);
  }
  if (iAnswer && fDirectories.contains(frame))
    Answer(frame);
  return frame;
}

void FakeEmberPlusProvider::AnswerDirectory(const Path& iPath, uint8_t iQualifiedTag)
{
  // Throws std::out_of_range when no reply was set for this path and tag.
  Answer(GetDirectory(iPath, iQualifiedTag));
}

void FakeEmberPlusProvider::Answer(const Bytes& iRequest)
{
  const auto& [path, reply] = fDirectories.at(iRequest);
  fAnswered.push_back(path);
  Send(reply);
}

FakeEmberPlusProvider::Bytes FakeEmberPlusProvider::ReadRequest(Duration iTimeout)
{
  for (;;) {
    Bytes frame = ReadFrame(true, iTimeout);
    // ReadFrame has already answered a frame found in the table, so it is only passed over here.
    if (!fDirectories.contains(frame))
      return frame;
  }
}

void FakeEmberPlusProvider::Send(const Bytes& iBytes)
{
  fDevice.Send({reinterpret_cast<const char*>(iBytes.data()), iBytes.size()});
}
