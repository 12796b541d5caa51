#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Glow written byte by byte from the Ember+ documents (X.690 BER with definite lengths, the Glow
// DTD's tags, S101 framing with its CRC), sharing no code with the program's own Ember+ layer, so
// that a mistake there cannot pass both ways. Tag octets are given as the DTD numbers them:
// 0x60 Root, 0x6B RootElementCollection, 0x63 Node, 0x61 Parameter, 0x6D Matrix, 0x6A
// QualifiedNode, 0x69 QualifiedParameter, 0x71 QualifiedMatrix, 0x64 ElementCollection,
// 0x70 Connection, 0xA0.. context members, 0x31 SET, 0x30 SEQUENCE.
namespace HandGlow {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> iParts)
{
  Bytes all;
  for (const auto& part : iParts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One element with a definite length: short form below 128, else 81, 82 or 83 and the length.
inline Bytes Tlv(uint8_t iTag, const Bytes& iContents)
{
  Bytes out = {iTag};
  const size_t length = iContents.size();
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else if (length < 0x100) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(length)});
  } else if (length < 0x10000) {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  } else {
    out.insert(out.end(), {0x83, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length)});
  }
  out.insert(out.end(), iContents.begin(), iContents.end());
  return out;
}

inline Bytes Tlv(uint8_t iTag, std::initializer_list<Bytes> iParts)
{
  return Tlv(iTag, Cat(iParts));
}

// Universal values: INTEGER of one or two octets, UTF8String, BOOLEAN, OCTET STRING, RELATIVE-OID
// of numbers below 16384 (one or two base-128 octets each).
inline Bytes Int(int iValue)
{
  if (iValue >= -128 && iValue <= 127)
    return {0x02, 0x01, static_cast<uint8_t>(iValue)};
  return {0x02, 0x02, static_cast<uint8_t>(iValue >> 8), static_cast<uint8_t>(iValue)};
}
inline Bytes Utf8(const std::string& iText)
{
  return Tlv(0x0C, Bytes(iText.begin(), iText.end()));
}
inline Bytes Bool(bool iValue)
{
  return {0x01, 0x01, static_cast<uint8_t>(iValue ? 0xFF : 0x00)};
}
inline Bytes Octets(const Bytes& iValue)
{
  return Tlv(0x04, iValue);
}
inline Bytes Oid(const std::vector<int>& iNumbers)
{
  Bytes contents;
  for (int number : iNumbers) {
    if (number >= 0x80)
      contents.push_back(static_cast<uint8_t>(0x80 | (number >> 7)));
    contents.push_back(static_cast<uint8_t>(number & 0x7F));
  }
  return Tlv(0x0D, contents);
}

// [n] around a value (the DTD tags every member explicitly).
inline Bytes Member(int iNumber, const Bytes& iValue)
{
  return Tlv(static_cast<uint8_t>(0xA0 + iNumber), iValue);
}

// Root { RootElementCollection { [0] e, [0] f ... } }
inline Bytes Root(std::initializer_list<Bytes> iElements)
{
  Bytes items;
  for (const auto& element : iElements) {
    const Bytes item = Member(0, element);
    items.insert(items.end(), item.begin(), item.end());
  }
  return Tlv(0x60, {Tlv(0x6B, items)});
}

// [2] ElementCollection { [0] e ... }: the children of an element.
inline Bytes Children(std::initializer_list<Bytes> iElements)
{
  Bytes items;
  for (const auto& element : iElements) {
    const Bytes item = Member(0, element);
    items.insert(items.end(), item.begin(), item.end());
  }
  return Member(2, Tlv(0x64, items));
}

// [1] SET { members }: an element's contents.
inline Bytes Contents(std::initializer_list<Bytes> iMembers)
{
  return Member(1, Tlv(0x31, iMembers));
}

// The S101 frame of a single-packet EmBER message with Glow: slot 0, message 0E, command 00,
// version 01, flags C0, DTD 01, two application bytes, the BER; the CRC-CCITT (reflected 0x8408,
// start FFFF, complemented, low byte first) over all of it; bytes from F8 up escaped as FD, b ^ 20.
inline Bytes Escape(const Bytes& iContent)
{
  uint16_t crc = 0xFFFF;
  for (uint8_t b : iContent) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  crc = static_cast<uint16_t>(~crc);
  Bytes content = iContent;
  content.push_back(static_cast<uint8_t>(crc));
  content.push_back(static_cast<uint8_t>(crc >> 8));
  Bytes frame = {0xFE};
  for (uint8_t b : content) {
    if (b >= 0xF8)
      frame.insert(frame.end(), {0xFD, static_cast<uint8_t>(b ^ 0x20)});
    else
      frame.push_back(b);
  }
  frame.push_back(0xFF);
  return frame;
}

inline Bytes Frame(const Bytes& iGlow)
{
  return Escape(Cat({{0x00, 0x0E, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x1F, 0x02}, iGlow}));
}

// A message too large for one packet: the Glow cut into packets of iPayloadPerPacket bytes, the
// first flagged 80, the last 40, those between 00, each framed on its own.
inline Bytes Frames(const Bytes& iGlow, size_t iPayloadPerPacket = 1024)
{
  Bytes frames;
  for (size_t offset = 0; offset < iGlow.size(); offset += iPayloadPerPacket) {
    const size_t end = std::min(offset + iPayloadPerPacket, iGlow.size());
    const uint8_t flags = (offset == 0 ? 0x80 : 0x00) | (end == iGlow.size() ? 0x40 : 0x00);
    const Bytes packet = Escape(Cat({{0x00, 0x0E, 0x00, 0x01, flags, 0x01, 0x02, 0x1F, 0x02},
                                     Bytes(iGlow.begin() + static_cast<std::ptrdiff_t>(offset),
                                           iGlow.begin() + static_cast<std::ptrdiff_t>(end))}));
    frames.insert(frames.end(), packet.begin(), packet.end());
  }
  return frames;
}

inline Bytes KeepAliveRequest()
{
  return Escape({0x00, 0x0E, 0x01, 0x01});
}

inline Bytes KeepAliveResponse()
{
  return Escape({0x00, 0x0E, 0x02, 0x01});
}

// What a consumer sends for GetDirectory, as the program writes it (indefinite lengths): at the
// root the bare command, below it the command inside the element of the given qualified tag.
inline Bytes GetDirectoryContent(const std::vector<int>& iPath, uint8_t iQualifiedTag = 0x6A)
{
  const Bytes command = {0xA0, 0x80, 0x62, 0x80, 0xA0, 0x03, 0x02, 0x01, 0x20, 0x00, 0x00, 0x00, 0x00};
  Bytes glow = {0x60, 0x80, 0x6B, 0x80};
  if (iPath.empty()) {
    glow.insert(glow.end(), command.begin(), command.end());
  } else {
    glow.insert(glow.end(), {0xA0, 0x80, iQualifiedTag, 0x80});
    const Bytes path = Member(0, Oid(iPath));
    glow.insert(glow.end(), path.begin(), path.end());
    glow.insert(glow.end(), {0xA2, 0x80, 0x64, 0x80});
    glow.insert(glow.end(), command.begin(), command.end());
    glow.insert(glow.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  }
  glow.insert(glow.end(), {0x00, 0x00, 0x00, 0x00});
  return Cat({{0x00, 0x0E, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x1E, 0x02}, glow});
}

inline Bytes GetDirectory(const std::vector<int>& iPath, uint8_t iQualifiedTag = 0x6A)
{
  return Escape(GetDirectoryContent(iPath, iQualifiedTag));
}

// What a consumer sends to write a parameter value: QualifiedParameter { [0] path, [1] SET {
// [2] value } } in indefinite lengths, iValue being the universal value's bytes.
inline Bytes ParameterValueWrite(const std::vector<int>& iPath, const Bytes& iValue)
{
  Bytes glow = {0x60, 0x80, 0x6B, 0x80, 0xA0, 0x80, 0x69, 0x80};
  const Bytes path = Member(0, Oid(iPath));
  glow.insert(glow.end(), path.begin(), path.end());
  glow.insert(glow.end(), {0xA1, 0x80, 0x31, 0x80});
  const Bytes value = Member(2, iValue);
  glow.insert(glow.end(), value.begin(), value.end());
  glow.insert(glow.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  return Escape(Cat({{0x00, 0x0E, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x1E, 0x02}, glow}));
}

// One connection as a consumer writes it: Connection { [0] target, [1] sources, [2] operation
// unless Absolute }, indefinite lengths around it.
inline Bytes ConnectionWrite(int iTarget, const std::vector<int>& iSources, int iOperation)
{
  Bytes connection = {0xA0, 0x80, 0x70, 0x80};
  const Bytes target = Member(0, Int(iTarget));
  const Bytes sources = Member(1, Oid(iSources));
  connection.insert(connection.end(), target.begin(), target.end());
  connection.insert(connection.end(), sources.begin(), sources.end());
  if (iOperation != 0) {
    const Bytes operation = Member(2, Int(iOperation));
    connection.insert(connection.end(), operation.begin(), operation.end());
  }
  connection.insert(connection.end(), {0x00, 0x00, 0x00, 0x00});
  return connection;
}

// QualifiedMatrix { [0] path, [5] SEQUENCE { connections } } in indefinite lengths.
inline Bytes MatrixConnectionsWrite(const std::vector<int>& iPath, std::initializer_list<Bytes> iConnections)
{
  Bytes glow = {0x60, 0x80, 0x6B, 0x80, 0xA0, 0x80, 0x71, 0x80};
  const Bytes path = Member(0, Oid(iPath));
  glow.insert(glow.end(), path.begin(), path.end());
  glow.insert(glow.end(), {0xA5, 0x80, 0x30, 0x80});
  for (const auto& connection : iConnections)
    glow.insert(glow.end(), connection.begin(), connection.end());
  glow.insert(glow.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  return Escape(Cat({{0x00, 0x0E, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x1E, 0x02}, glow}));
}

}  // namespace HandGlow
