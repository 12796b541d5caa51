/*
 * Carries received bytes through framing, message assembly and decoding, and hands the results to
 * the callbacks, all within the call to ReadBytes. Callbacks run under Guard, which stores the
 * first exception instead of letting it escape. This keeps the framing state in step with the
 * input, and ReadBytes throws the stored exception after the last byte.
 */
#include "lib/emberplus/GlowReader.h"

#include "lib/emberplus/EmberPlusError.h"

#include <utility>

namespace EmberPlus {

GlowReader::GlowReader(GlowReaderCallbacks iCallbacks) : fCallbacks(std::move(iCallbacks)) {}

void GlowReader::ReadBytes(std::span<const uint8_t> iBytes)
{
  for (uint8_t b : iBytes) {
    switch (fFrames.Feed(b)) {
    case S101::FrameDecoder::Result::Frame: HandleFrame(fFrames.Frame()); break;
    case S101::FrameDecoder::Result::Dropped: ReportError(fFrames.ErrorCode(), fFrames.ErrorText()); break;
    case S101::FrameDecoder::Result::Pending: break;
    }
  }
  // The exchange empties the slot before throwing; otherwise the next call would throw the same
  // exception again.
  if (fFirstException)
    std::rethrow_exception(std::exchange(fFirstException, nullptr));
}

void GlowReader::HandleFrame(std::span<const uint8_t> iContent)
{
  const auto result = fMessages.Add(iContent);
  // Asked separately from the result, because one frame can both break off the old message and
  // complete a new one.
  if (fMessages.Interrupted())
    ReportError(ErrorEmberMessageInterrupted, "EmBER message interrupted by the next one");
  switch (result) {
  case S101::MessageAssembler::Result::Message: HandleMessage(fMessages.Message()); break;
  case S101::MessageAssembler::Result::OtherPackage:
    // An unset callback has to be skipped: calling an empty std::function throws, and Guard would
    // store that as a failure.
    if (fCallbacks.OnOtherPackage)
      Guard([&] { fCallbacks.OnOtherPackage(iContent); });
    break;
  case S101::MessageAssembler::Result::Dropped: ReportError(fMessages.ErrorCode(), fMessages.ErrorText()); break;
  case S101::MessageAssembler::Result::Pending: break;
  }
}

void GlowReader::HandleMessage(std::span<const uint8_t> iMessage)
{
  int code = 0;
  std::string text;
  if (!fDecoder.Decode(iMessage, code, text)) {
    ReportError(code, text);
    return;
  }
  // Sent ahead of the reports. An exception from OnError is stored but does not stop the reports
  // that follow.
  for (const auto& skipped : fDecoder.SkippedElements())
    ReportError(ErrorMalformedGlow, skipped);

  const auto deliver = [this](const GlowReport& iReport) {
    if (const auto* node = std::get_if<GlowNodeReport>(&iReport)) {
      if (fCallbacks.OnNode)
        fCallbacks.OnNode(node->Node, node->Fields, node->Path);
    } else if (const auto* parameter = std::get_if<GlowParameterReport>(&iReport)) {
      if (fCallbacks.OnParameter)
        fCallbacks.OnParameter(parameter->Parameter, parameter->Fields, parameter->Path);
    } else if (const auto* matrix = std::get_if<GlowMatrixReport>(&iReport)) {
      if (fCallbacks.OnMatrix)
        fCallbacks.OnMatrix(matrix->Matrix, matrix->Path);
    } else if (const auto* connection = std::get_if<GlowConnectionReport>(&iReport)) {
      if (fCallbacks.OnConnection)
        fCallbacks.OnConnection(connection->Connection, connection->Path);
    }
  };
  for (const auto& report : fDecoder.Reports())
    if (!Guard([&] { deliver(report); }))
      return;  // the rest of this message is abandoned
}

template <class TCall>
bool GlowReader::Guard(TCall&& iCall)
{
  try {
    iCall();
    return true;
  } catch (...) {
    // Later exceptions are discarded in favour of the first.
    if (!fFirstException)
      fFirstException = std::current_exception();
    return false;
  }
}

void GlowReader::ReportError(int iCode, const std::string& iText)
{
  if (fCallbacks.OnError)
    Guard([&] { fCallbacks.OnError(iCode, iText); });
}

}  // namespace EmberPlus
