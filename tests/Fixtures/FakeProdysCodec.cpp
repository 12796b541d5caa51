#include "Fixtures/FakeProdysCodec.h"

#include <chrono>
#include <stdexcept>

namespace {

constexpr FakeDevice::Duration ServeWait{20};

uint32_t ValueAt(const std::string& iBytes, size_t iOffset)
{
  uint32_t value = 0;
  for (size_t i = 0; i < 4 && iOffset + i < iBytes.size(); ++i)
    value |= static_cast<uint32_t>(static_cast<uint8_t>(iBytes[iOffset + i])) << (8 * i);
  return value;
}

bool IsCommand(FakeProdysCodec::TDialect iDialect, uint32_t iCode)
{
  if (iCode == 1)
    return true;
  if (iDialect == FakeProdysCodec::TDialect::ProntoNet)
    return iCode == 102 || iCode == 103 || iCode == 118 || iCode == 126;
  return iCode == 110 || iCode == 111 || iCode == 152 || iCode == 158;
}

}  // namespace

std::string LE32(uint32_t iValue)
{
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8)
    bytes += static_cast<char>(iValue >> shift);
  return bytes;
}

std::string Field(std::string_view iText, size_t iSize)
{
  std::string field(iText.substr(0, iSize));
  field.resize(iSize, '\0');
  return field;
}

FakeProdysCodec::FakeProdysCodec(TDialect iDialect)
    : fDialect(iDialect), fPort(fDevice.Port()), fThread([this] { Serve(); })
{
}

FakeProdysCodec::~FakeProdysCodec()
{
  fStop = true;
  fThread.join();
}

void FakeProdysCodec::SetLine(uint32_t iLine, const TLine& iState)
{
  std::lock_guard lock(fLock);
  fLines[iLine] = iState;
}

void FakeProdysCodec::SetAcknowledge(bool iAcknowledge)
{
  std::lock_guard lock(fLock);
  fAcknowledge = iAcknowledge;
}

void FakeProdysCodec::FailNext(uint32_t iCode, TFault iFault)
{
  std::lock_guard lock(fLock);
  fFaults[iCode] = iFault;
}

void FakeProdysCodec::DropLink()
{
  std::lock_guard lock(fLock);
  fDropLink = true;
}

FakeProdysCodec::TRequests FakeProdysCodec::Requests()
{
  std::lock_guard lock(fLock);
  return fRequests;
}

bool FakeProdysCodec::WaitFor(const std::function<bool(const TRequests&)>& iDone)
{
  std::unique_lock lock(fLock);
  return fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return iDone(fRequests); });
}

int FakeProdysCodec::WaitForCode(uint32_t iCode, size_t iFrom)
{
  int found = -1;
  WaitFor([&](const TRequests& iRequests) {
    for (size_t i = iFrom; i < iRequests.size(); ++i)
      if (iRequests[i].Code == iCode) {
        found = static_cast<int>(i);
        return true;
      }
    return false;
  });
  return found;
}

bool FakeProdysCodec::WaitForFaultsSpent()
{
  std::unique_lock lock(fLock);
  return fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fFaults.empty(); });
}

int FakeProdysCodec::Links()
{
  std::lock_guard lock(fLock);
  return fLinks;
}

void FakeProdysCodec::Serve()
{
  while (!fStop) {
    try {
      if (!fDevice.Connected()) {
        fDevice.Accept(ServeWait);
        std::lock_guard lock(fLock);
        ++fLinks;
        fDropLink = false;
      }
      {
        std::lock_guard lock(fLock);
        if (fDropLink) {
          fDropLink = false;
          fDevice.Close();
          continue;
        }
      }
      const std::string header = fDevice.ReadBytes(8, ServeWait);
      const uint32_t code = ValueAt(header, 0);
      const std::string data = fDevice.ReadBytes(ValueAt(header, 4));
      Answer(fDevice, code, data);
    } catch (const std::runtime_error& e) {
      // A quiet moment (bytes read so far stay buffered), or the client closed the link.
      if (std::string_view(e.what()).find("closed the link") != std::string_view::npos)
        fDevice.Close();
    }
  }
}

void FakeProdysCodec::Answer(FakeDevice& ioDevice, uint32_t iCode, const std::string& iData)
{
  std::string reply;
  std::optional<TFault> fault;
  const auto frame = [](uint32_t iReplyCode, const std::string& iReply) {
    return LE32(iReplyCode) + LE32(static_cast<uint32_t>(iReply.size())) + iReply;
  };
  {
    std::lock_guard lock(fLock);
    fRequests.push_back({iCode, iData, fLinks});
    if (const auto found = fFaults.find(iCode); found != fFaults.end()) {
      fault = found->second;
      fFaults.erase(found);
    }
    reply = Reply(iCode, iData, fAcknowledge && fault != TFault::Unacknowledged);
  }
  fChanged.notify_all();
  if (!fault) {
    ioDevice.Send(frame(iCode, reply));
    return;
  }
  switch (*fault) {
  case TFault::Stall:
    break;
  case TFault::ShortReply:
    ioDevice.Send(LE32(iCode) + LE32(static_cast<uint32_t>(reply.size())) + reply.substr(0, reply.size() / 2));
    break;
  case TFault::WrongCode:
    ioDevice.Send(frame(iCode + 1, IsCommand(fDialect, iCode) ? LE32(iCode + 1) + LE32(1) : reply));
    break;
  case TFault::AbsurdSize:
    ioDevice.Send(LE32(iCode) + LE32(0xFFFFFFF0u) + reply);
    break;
  case TFault::AnswerTwice:
    ioDevice.Send(frame(iCode, reply) + frame(iCode, reply));
    break;
  case TFault::OneByteMore:
    ioDevice.Send(frame(iCode, reply + '\0'));
    break;
  case TFault::EmptyReply:
    ioDevice.Send(frame(iCode, ""));
    break;
  case TFault::Unacknowledged:
    ioDevice.Send(frame(iCode, reply));  // built without the acknowledgement
    break;
  }
}

std::string FakeProdysCodec::Reply(uint32_t iCode, const std::string& iData, bool iAcknowledge)
{
  if (IsCommand(fDialect, iCode))
    return LE32(iCode) + LE32(iAcknowledge ? 1 : 0);
  const uint32_t line = ValueAt(iData, 0);
  const TLine state = fLines.count(line) ? fLines[line] : TLine{};
  if (fDialect == TDialect::ProntoNet && iCode == 104)
    return LE32(state.Status);
  if (fDialect == TDialect::ProntoNet && iCode == 117)
    return Field(state.Number, 32) + LE32(state.DisconnectionCode) + LE32(state.CallType);
  if (fDialect == TDialect::IkusNet && iCode == 115)
    return Field(state.Number, 256) + LE32(state.Status) + LE32(state.DisconnectionCode) + LE32(state.CallType);
  return "";
}
