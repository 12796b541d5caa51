// Natural-order sorting and the formatter, each beside a plain baseline.
#include "Classes/Format.h"
#include "Classes/Tools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// 1000 parameter paths of the kind connections declare, shuffled.
std::vector<std::string> ParameterPaths()
{
  std::vector<std::string> paths;
  // 100 channels with 10 leaves each give the 1000 paths.
  for (int channel = 1; channel <= 100; ++channel)
    for (const char* leaf : {"level", "on", "pfl", "label", "gain", "Mute", "AudioID", "gpo/1", "gpo/12", "x"})
      paths.push_back("channel/" + std::to_string(channel) + "/" + leaf);
  // The fixed seed gives both sorting benchmarks the same starting order.
  std::shuffle(paths.begin(), paths.end(), std::mt19937(1));
  return paths;
}

void SortBytewise(benchmark::State& state)
{
  const auto paths = ParameterPaths();
  for (auto _ : state) {
    // Sorting works in place, so each round needs a fresh shuffled copy; without it, later rounds
    // would sort sorted input. Both benchmarks include the cost of this copy.
    auto copy = paths;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(SortBytewise);

void SortNatural(benchmark::State& state)
{
  const auto paths = ParameterPaths();
  for (auto _ : state) {
    auto copy = paths;
    // Bytewise order puts "channel/10/on" before "channel/2/on", because '1' is less than '2';
    // natural order compares 10 and 2 as numbers.
    std::sort(copy.begin(), copy.end(), LessNatural);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(SortNatural);

void ConcatenateByHand(benchmark::State& state)
{
  const std::string host = "192.168.10.20";
  int port = 2008;
  for (auto _ : state) {
    // The port grows each round, so the number is converted anew: 2008 first, then 2009.
    std::string text = "Connecting to " + host + ":" + std::to_string(port++);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(ConcatenateByHand);

void FormatMessage(benchmark::State& state)
{
  const std::string host = "192.168.10.20";
  int port = 2008;
  for (auto _ : state) {
    // Builds the same text as the concatenation by hand, so the two timings compare directly.
    std::string text = Format("Connecting to %s:%d", host, port++);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(FormatMessage);

}  // namespace
