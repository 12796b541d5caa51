// The JSON text form on a configuration-shaped document of about 5 MB, beside nlohmann-json's
// own DOM parse and dump of the same text as the baseline.

#include "Classes/PersistentStorageInterface.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Many connections, each with settings, a parameter table and a few lists: the shape of the
// configuration file.
IPersistentObjectPtr MakeConfiguration()
{
  auto root = NewPersistentObject();
  root->FindOrCreateObject("Settings")->SetNumber("Version", 3)->SetString("LastSaved", "2026-12-17T10:59:10.123");
  auto connections = root->CreateArray("Connections");
  for (int c = 0; c < 1700; ++c) {
    const std::string id = std::to_string(c);
    auto connection = connections->AddObject();
    connection->SetString("ID", "conn-" + id)
        ->SetString("Type", c % 2 ? "LWRP" : "DHDECP")
        ->SetString("Description", "Studio " + std::to_string(c % 12) + " \xC3\x84rger desk \"A\"")
        ->SetBoolean("Enabled", c % 3 != 0)
        ->SetBoolean("DebugLog", false);
    connection->CreateObject("Connection")
        ->SetString("Host", "192.168." + std::to_string(c % 256) + "." + std::to_string(c % 200))
        ->SetNumber("Port", 2008 + c % 7)
        ->SetNumber("Timeout", 2.5)
        ->SetString("Password", "c2VjcmV0LXByb3RlY3RlZC1mb3JtLQ==");
    auto parameters = connection->CreateArray("Parameters");
    for (int p = 0; p < 8; ++p) {
      auto parameter = parameters->AddObject();
      parameter->SetString("Path", "/mixer/" + id + "/fader/" + std::to_string(p))
          ->SetString("Caption", "Fader " + std::to_string(p) + "\tch")
          ->SetNumber("Min", -80)
          ->SetNumber("Max", 12.5)
          ->SetNumber("Step", 0.1)
          ->SetNull("Unit");
      auto values = parameter->CreateArray("Values");
      for (int v = 0; v < 4; ++v)
        values->AddNumber(v * 1.25 - c);
    }
  }
  return root;
}

// The configuration file's text: indented and escaped, as Save writes it.
const std::string& ConfigurationText()
{
  static const std::string text = MakeConfiguration()->AsJSon(true, true);
  return text;
}

void SetBytes(benchmark::State& ioState)
{
  ioState.SetBytesProcessed(static_cast<int64_t>(ioState.iterations() * ConfigurationText().size()));
  ioState.counters["MB"] = static_cast<double>(ConfigurationText().size()) / 1e6;
}

void BM_JsonParse_Ours(benchmark::State& ioState)
{
  ConfigurationText();  // built outside the measurement
  for (auto _ : ioState)
    benchmark::DoNotOptimize(ParsePersistentJSON(ConfigurationText()));
  SetBytes(ioState);
}
BENCHMARK(BM_JsonParse_Ours)->Unit(benchmark::kMillisecond);

void BM_JsonParse_NlohmannBaseline(benchmark::State& ioState)
{
  for (auto _ : ioState)
    benchmark::DoNotOptimize(nlohmann::json::parse(ConfigurationText()));
  SetBytes(ioState);
}
BENCHMARK(BM_JsonParse_NlohmannBaseline)->Unit(benchmark::kMillisecond);

void BM_JsonWrite_Ours(benchmark::State& ioState, bool iIndent)
{
  const auto value = ParsePersistentJSON(ConfigurationText());
  for (auto _ : ioState)
    benchmark::DoNotOptimize(value->AsJSon(iIndent, true));
  SetBytes(ioState);
}
BENCHMARK_CAPTURE(BM_JsonWrite_Ours, Indented, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JsonWrite_Ours, Compact, false)->Unit(benchmark::kMillisecond);

void BM_JsonWrite_NlohmannBaseline(benchmark::State& ioState, bool iIndent)
{
  const auto value = nlohmann::json::parse(ConfigurationText());
  for (auto _ : ioState)
    benchmark::DoNotOptimize(value.dump(iIndent ? 2 : -1, ' ', /*ensure_ascii=*/true));
  SetBytes(ioState);
}
BENCHMARK_CAPTURE(BM_JsonWrite_NlohmannBaseline, Indented, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JsonWrite_NlohmannBaseline, Compact, false)->Unit(benchmark::kMillisecond);

}  // namespace
