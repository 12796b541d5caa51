#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// Times each iteration's iStep (handed the iteration's number) as the benchmark's manual time and
// reports the median and the 99th percentile in microseconds as the counters median_us and p99_us.
template <class TStep>
void MeasureLatencies(benchmark::State& state, TStep iStep)
{
  using TClock = std::chrono::steady_clock;
  std::vector<double> latencies;
  int i = 0;
  for (auto _ : state) {
    const TClock::time_point start = TClock::now();
    iStep(i++);
    const std::chrono::duration<double> latency = TClock::now() - start;
    state.SetIterationTime(latency.count());
    latencies.push_back(latency.count() * 1e6);
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_us"] = latencies[latencies.size() / 2];
  state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}
