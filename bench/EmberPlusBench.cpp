// Reading a provider's reply: the whole Glow reader beside S101 de-framing of the same bytes alone.
#include "lib/emberplus/GlowReader.h"
#include "lib/emberplus/GlowWriter.h"

#include <benchmark/benchmark.h>

namespace {

using namespace EmberPlus;

// A reply of 200 parameters with identifier, description and value, spread over packets.
std::vector<uint8_t> ProviderReply()
{
  GlowOutput output(1 << 20);
  output.BeginPackage(true);
  for (int32_t i = 0; i < 200; ++i) {
    GlowParameter parameter;
    parameter.Identifier = "gain" + std::to_string(i);
    parameter.Description = "Input gain " + std::to_string(i);
    parameter.Value.Flag = EGlowParameterType::Integer;
    parameter.Value.Integer = i * 37;
    WriteQualifiedParameter(output, parameter, GlowFieldIdentifier | GlowFieldDescription | GlowFieldValue,
                            std::vector<int32_t>{1, 2, i});
  }
  const auto single = output.FinishPackage();
  // Take the BER back out of the single frame and split it into packets as a provider does.
  S101::FrameDecoder decoder;
  for (uint8_t b : single)
    if (decoder.Feed(b) == S101::FrameDecoder::Result::Frame)
      break;
  const auto content = decoder.Frame();
  return S101::FrameEmberMessage(content.subspan(9), 0, 1024);
}

void S101DeframingAlone(benchmark::State& ioState)
{
  const auto reply = ProviderReply();
  S101::FrameDecoder decoder;
  for (auto _ : ioState) {
    size_t frames = 0;
    for (uint8_t b : reply)
      frames += decoder.Feed(b) == S101::FrameDecoder::Result::Frame;
    benchmark::DoNotOptimize(frames);
  }
  ioState.SetBytesProcessed(static_cast<int64_t>(ioState.iterations() * reply.size()));
}
BENCHMARK(S101DeframingAlone);

void GlowReaderWholeReply(benchmark::State& ioState)
{
  const auto reply = ProviderReply();
  size_t parameters = 0;
  GlowReaderCallbacks callbacks;
  callbacks.OnParameter = [&](const GlowParameter&, uint32_t, std::span<const int32_t>) { ++parameters; };
  GlowReader reader(callbacks);  // one reader for the link, as the consumer keeps it
  for (auto _ : ioState)
    reader.ReadBytes(reply);
  if (parameters != 200 * static_cast<size_t>(ioState.iterations()))
    ioState.SkipWithError("parameters lost");
  ioState.SetBytesProcessed(static_cast<int64_t>(ioState.iterations() * reply.size()));
}
BENCHMARK(GlowReaderWholeReply);

}  // namespace
