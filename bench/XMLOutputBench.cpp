// The XML file output on a 100 kB template: a TSetParameterValueMessage published on the bus until
// the echo of the request says the new file is in place (bus dispatch, the connection's receiver and
// "UpdateQueue" threads, parsing the template, replacing the variables, writing the file), beside
// writing the same bytes with a plain file write and with the atomic write the connection uses.

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Classes/AtomicFile.h"
#include "Classes/ParameterCache.h"
#include "Classes/ReadFile.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Protocols/XMLOutput/XMLOutputConnection.h"

namespace {

// About 100 kB: 1,000 items, each with a variable in an attribute and two in its text.
std::string LargeTemplate()
{
  std::string text = "<?xml version=\"1.0\"?>\n<playlist station=\"$Station\">\n";
  for (int i = 0; i < 1000; ++i)
    text += "  <item slot=\"" + std::to_string(i) + "\" artist=\"$Artist" + std::to_string(i % 10) +
            "\">Title $Title" + std::to_string(i % 10) + " from the morning show, hour $Hour</item>\n";
  return text + "</playlist>\n";
}

struct OutputBed {
  std::filesystem::path Folder = std::filesystem::temp_directory_path() / "orvalix-xml-bench";
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  TSimpleMQThreadReceiver Publisher{Bus};
  TSimpleMQThreadReceiver Counter{Bus};
  std::atomic<int> Echoes = 0;
  TXMLOutputConnectionConfigData Config;
  std::unique_ptr<TXMLOutputConnection> Connection;

  OutputBed()
  {
    std::filesystem::create_directories(Folder);
    Config.ID = "xml-1";
    Config.Filename = (Folder / "out.xml").string();
    Config.Template = LargeTemplate();
    Counter.SubscribeData<TParameterStateChangeMessage>(
        [this](TSimpleMQReceiver&, const TParameterStateChangeMessage&) { Echoes.fetch_add(1); });
    Connection = std::make_unique<TXMLOutputConnection>(TConnectionContext{&Bus, &Cache}, Config);
    Connection->Start();
  }
  ~OutputBed()
  {
    Connection->Stop();
    std::filesystem::remove_all(Folder);
  }

  void Set(int i)
  {
    Publisher.PublishData(TSetParameterValueMessage("xml-1", "Title" + std::to_string(i % 10),
                                                    TParameterValue("Song " + std::to_string(i)), ""));
    while (Echoes.load() <= i)
      std::this_thread::yield();
  }
};

void BM_XMLOutputSetRequestToFile(benchmark::State& state)
{
  OutputBed bed;
  int i = 0;
  for (auto _ : state)
    bed.Set(i++);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(bed.Config.Filename));
}
BENCHMARK(BM_XMLOutputSetRequestToFile)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The bytes one set request writes, written by iWrite.
template <class TWrite>
void WriteSameBytes(benchmark::State& state, TWrite iWrite)
{
  OutputBed bed;
  bed.Set(0);
  const std::string bytes = ReadWholeFile(bed.Config.Filename);
  const std::string target = (bed.Folder / "plain.xml").string();
  for (auto _ : state)
    iWrite(target, bytes);
}

void BM_XMLOutputPlainFileWrite(benchmark::State& state)
{
  WriteSameBytes(state, [](const std::string& iTarget, const std::string& iBytes) {
    std::ofstream(iTarget, std::ios::binary | std::ios::trunc).write(iBytes.data(), std::streamsize(iBytes.size()));
  });
}
BENCHMARK(BM_XMLOutputPlainFileWrite)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_XMLOutputAtomicFileWrite(benchmark::State& state)
{
  WriteSameBytes(state, [](const std::string& iTarget, const std::string& iBytes) {
    WriteFileAtomically(iTarget, iBytes, false);
  });
}
BENCHMARK(BM_XMLOutputAtomicFileWrite)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
