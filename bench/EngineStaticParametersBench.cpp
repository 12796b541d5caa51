// What the static parameter tables of 200 disabled DHD ECP connections cost the engine that loads
// them from a configuration file (heap held after Initialize, and the time Initialize takes),
// beside a baseline in the same run: the same 200 tables as the connections' configuration data
// enumerates them, kept as plain lists. Run twice: every connection configured alike but for its
// ID and host (equal tables), and every connection naming its own first logic (200 tables that
// differ in one entry).

#include "Classes/BaseParameterConnection.h"
#include "Classes/Engine.h"
#include "Classes/Format.h"
#include "Classes/PersistentStorageInterface.h"
#include "Classes/TypeRegistry.h"
#include "HeapInUse.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ConnectionCount = 200;

IPersistentObjectPtr DHDECPConfig(int iIndex, bool iOwnLogicName)
{
  auto config = NewPersistentObject()
                    ->SetString("ID", Format("dhd-%d", iIndex))
                    ->SetString("Type", "DHDECP")
                    ->SetString("Host", Format("127.0.%d.%d", iIndex / 250, iIndex % 250 + 1))
                    ->SetNumber("Port", 2008)
                    ->SetBoolean("Enabled", false);
  if (iOwnLogicName)
    config->CreateObject("Logics")->CreateObject("1")->SetString("Name", Format("Studio %d on air", iIndex));
  return config;
}

int64_t TrimmedHeap()
{
  malloc_trim(0);
  return HeapInUse();
}

void ReportMegabytes(benchmark::State& ioState, int64_t iBytes)
{
  ioState.counters["MB"] = static_cast<double>(iBytes) / 1e6;
}

// The engine loads 200 disabled DHD ECP connections and lists their static parameters in its cache.
void BM_EngineLoads200DHDECPConnections(benchmark::State& state)
{
  RegisterBuiltinConnectionTypes();
  const bool ownLogicNames = state.range(0) != 0;
  TempFolder folder;
  auto connections = NewPersistentArray();
  for (int i = 0; i < ConnectionCount; ++i)
    connections->Add(DHDECPConfig(i, ownLogicNames));
  NewPersistentObject()->SetArray("Connections", connections)->Save((folder.Path() / "config.json").string());

  for (auto _ : state) {
    const int64_t before = TrimmedHeap();
    const auto start = std::chrono::steady_clock::now();
    TEngine engine(folder.Path().string() + "/");
    engine.Initialize();
    state.counters["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReportMegabytes(state, TrimmedHeap() - before);
  }
}
BENCHMARK(BM_EngineLoads200DHDECPConnections)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: the same 200 tables, enumerated as the engine does and kept as plain lists.
void BM_EnumeratedDHDECPTablesBaseline(benchmark::State& state)
{
  RegisterBuiltinConnectionTypes();
  const bool ownLogicNames = state.range(0) != 0;
  TConnectionTypeInfo type;
  TConnectionTypeRegistry::TryGetConnectionTypeInfo("DHDECP", type);

  for (auto _ : state) {
    const int64_t before = TrimmedHeap();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::vector<TParameterInfo>> tables;
    for (int i = 0; i < ConnectionCount; ++i) {
      const auto configData = type.ConfigDataClass();
      configData->SetConfig(DHDECPConfig(i, ownLogicNames));
      tables.push_back(dynamic_cast<TBaseParameterConnectionConfigData&>(*configData).EnumerateParameters());
    }
    state.counters["seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReportMegabytes(state, TrimmedHeap() - before);
    benchmark::DoNotOptimize(tables);
  }
}
BENCHMARK(BM_EnumeratedDHDECPTablesBaseline)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
