// Feeds arbitrary bytes to the Ember+ consumer, as a raw S101 stream and wrapped as the payload of
// one EmBER message, over a tree that grows from earlier reports; every event runs what the
// consumer connection does with it (values, flags, matrix texts, a write back to each parameter),
// and the input is also read as matrix set texts.
#include "Protocols/EmberPlus/EmberPlusConsumerConnection.h"
#include "Protocols/EmberPlus/EmberPlusMatrixTexts.h"
#include "Protocols/EmberPlus/EmberPlusValues.h"
#include "lib/emberplus/S101.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::vector<std::string> filters = {"mixer/input 1", "router"};
  size_t sentBytes = 0;
  TEmberPlusConsumer consumer;
  consumer.OnSendBytes = [&](const std::vector<uint8_t>& iBytes) { sentBytes += iBytes.size(); };
  consumer.OnEnumerateNode = [&](TGlowTreeNode& iNode, bool& oEnumerate) {
    oEnumerate = EmberPlusFilterSelects(filters, iNode.IdentifierPath());
  };
  consumer.OnParameterReceived = [&](TGlowTreeParameter& iParameter, uint32_t, bool) {
    GlowAccessToParameterFlags(iParameter);
    GlowTypeToParameterValueType(iParameter.EffectiveParameterType());
    const TParameterValue value = GlowValueToParameterValue(iParameter.Value(), iParameter.EffectiveFactor());
    try {
      if (const auto written =
              ParameterValueToGlowValue(value, iParameter.EffectiveParameterType(), iParameter.EffectiveFactor()))
        consumer.SendParameterValue(iParameter.Path(), *written);
    } catch (const std::exception&) {
      // a number beyond 32 bits, or a package above 2048 bytes
    }
  };
  TMatrixStateText matrixText;
  consumer.OnMatrixConnectionChanged = [&](TGlowTreeMatrix& iMatrix, int32_t iTarget) {
    matrixText.UpdateTarget(iMatrix, iTarget);
    matrixText.Text();
    FormatMatrixSources(iMatrix.GetSourcesOfTarget(iTarget));
  };
  consumer.OnDataReceivedException = [](const std::string&, const std::exception&) {};

  const std::span<const uint8_t> data(iData, iSize);
  consumer.EnumerateRoot();
  for (const auto& bytes : {std::vector<uint8_t>(data.begin(), data.end()), EmberPlus::S101::FrameEmberMessage(data)}) {
    try {
      consumer.DataReceived(bytes);
    } catch (const std::exception&) {
      // data the codec layer dropped
    }
  }
  consumer.ClearTree();

  const std::string_view text(reinterpret_cast<const char*>(iData), iSize);
  try {
    ParseMatrixSetText(text);
    ParseMatrixTargetSetText(text, 1);
  } catch (const std::exception&) {
    // a number beyond 32 bits
  }
  return sentBytes == SIZE_MAX;
}
