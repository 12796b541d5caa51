#include "Protocols/Axia/LWRPConnectionConfigData.h"

#include "Classes/Format.h"

#include <algorithm>

namespace {

constexpr double DefaultSilenceLevel = -60;
constexpr double DefaultClipLevel = -10;
constexpr int DefaultDuration = 3000;

using TParameterCallback = TBaseParameterConnectionConfigData::TParameterCallback;

void Declare(const TParameterCallback& iCallback, std::string iPath, std::string iCaption,
             const TParameterValueDefinition& iDefinition, bool iWritable)
{
  TParameterFlags flags{TParameterFlag::tsCanRead};
  if (iWritable)
    flags.Include(TParameterFlag::tsCanWrite);
  iCallback(TParameterInfo(std::move(iPath), std::move(iCaption), "", iDefinition, flags));
}

struct TRow {
  const char* Path;
  const char* Caption;
  TParameterValueDefinition Definition;
  bool Writable;
};

// The rows of one numbered element: "<iPath>/<n>/" + path, "<iCaption> <n> " + caption.
void DeclareElement(const TParameterCallback& iCallback, const char* iPath, const char* iCaption, int iNumber,
                    std::initializer_list<TRow> iRows)
{
  for (const TRow& row : iRows)
    Declare(iCallback, Format("%s/%d/%s", iPath, iNumber, row.Path), Format("%s %d %s", iCaption, iNumber, row.Caption),
            row.Definition, row.Writable);
}

// Five pins, then the message.
void DeclareGPIO(const TParameterCallback& iCallback, const char* iPath, const char* iCaption, int iNumber,
                 bool iPinsWritable)
{
  for (int pin = 1; pin <= 5; ++pin)
    Declare(iCallback, Format("%s/%d/pin/%d", iPath, iNumber, pin), Format("%s %d Pin %d", iCaption, iNumber, pin),
            TParameterValueDefinition::NewBoolean(), iPinsWritable);
  Declare(iCallback, Format("%s/%d/message", iPath, iNumber), Format("%s %d Message", iCaption, iNumber),
          TParameterValueDefinition::NewString(), true);
}

void DeclareLevelDetector(const TParameterCallback& iCallback, const char* iPath, const char* iCaption, int iChannel)
{
  const auto boolean = TParameterValueDefinition::NewBoolean();
  DeclareElement(iCallback, iPath, iCaption, iChannel,
                 {{"silence/left", "Silence Left Channel", boolean, false},
                  {"silence/right", "Silence Right Channel", boolean, false},
                  {"silence/any", "Silence Any Channel", boolean, false},
                  {"silence/both", "Silence Both Channels", boolean, false},
                  {"clip/left", "Clipping Left Channel", boolean, false},
                  {"clip/right", "Clipping Right Channel", boolean, false},
                  {"clip/any", "Clipping Any Channel", boolean, false},
                  {"clip/both", "Clipping Both Channels", boolean, false}});
}

}  // namespace

// ---- TLWRPLevelConfig --------------------------------------------------------------------------

IPersistentObjectPtr TLWRPLevelConfig::GetConfig() const
{
  return NewPersistentObject()
      ->SetBoolean("Enabled", Enabled)
      ->SetNumber("SilenceLevel", SilenceLevel)
      ->SetNumber("SilenceDuration", SilenceDuration)
      ->SetNumber("ClipLevel", ClipLevel)
      ->SetNumber("ClipDuration", ClipDuration);
}

void TLWRPLevelConfig::SetConfig(const IPersistentObjectPtr& iConfig)
{
  Enabled = iConfig->FindBoolean("Enabled", false);
  SilenceLevel = iConfig->FindNumber("SilenceLevel", DefaultSilenceLevel);
  SilenceDuration = FindInt(*iConfig, "SilenceDuration", DefaultDuration);
  ClipLevel = iConfig->FindNumber("ClipLevel", DefaultClipLevel);
  ClipDuration = FindInt(*iConfig, "ClipDuration", DefaultDuration);
}

// ---- TLWRPConnectionConfigData -----------------------------------------------------------------

void TLWRPConnectionConfigData::ClampCounts()
{
  for (int* count : {&DestinationCount, &SourceCount, &GPICount, &GPOCount, &InputCount})
    *count = std::clamp(*count, 0, LWRPMaxCount);
  MixpointCount = std::clamp(MixpointCount, 0, LWRPMaxMixpointCount);
}

IPersistentObjectPtr TLWRPConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseTCPConnectionConfigData::GetConfig();
  config->SetString("Password", Password.Stored())
      ->SetNumber("DestinationCount", DestinationCount)
      ->SetNumber("SourceCount", SourceCount)
      ->SetNumber("GPICount", GPICount)
      ->SetNumber("GPOCount", GPOCount)
      ->SetNumber("MixpointCount", MixpointCount)
      ->SetNumber("InputCount", InputCount)
      ->SetBoolean("InvertLogic", InvertLogic)
      ->SetBoolean("WriteableGPIs", WriteableGPIs)
      ->SetBoolean("FPSTATEnabled", FPSTATEnabled)
      ->SetNumber("FPSTATInterval", FPSTATInterval);
  const IPersistentObjectPtr levelDetect = config->CreateObject("LevelDetect");
  for (const TLevelDetectType type : {TLevelDetectType::ldtInput, TLevelDetectType::ldtOutput}) {
    const IPersistentObjectPtr channels = levelDetect->CreateObject(TEnum<TLevelDetectType>::ToKey(type));
    for (int channel = 1; channel <= LWRPLevelChannelCount; ++channel)
      channels->SetObject(std::to_string(channel), LevelDetectConfig[LevelDetectIndex(type, channel)].GetConfig());
  }
  return config;
}

void TLWRPConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseTCPConnectionConfigData::SetConfig(iConfig);
  Password = TProtectedCredential::FromStored(iConfig->FindString("Password", ""));
  DestinationCount = FindInt(*iConfig, "DestinationCount", 0);
  SourceCount = FindInt(*iConfig, "SourceCount", 0);
  GPICount = FindInt(*iConfig, "GPICount", 0);
  GPOCount = FindInt(*iConfig, "GPOCount", 0);
  MixpointCount = FindInt(*iConfig, "MixpointCount", 0);
  InputCount = FindInt(*iConfig, "InputCount", 0);
  ClampCounts();
  InvertLogic = iConfig->FindBoolean("InvertLogic", true);
  WriteableGPIs = iConfig->FindBoolean("WriteableGPIs", false);
  FPSTATEnabled = iConfig->FindBoolean("FPSTATEnabled", false);
  FPSTATInterval = FindInt(*iConfig, "FPSTATInterval", LWRPDefaultFPSTATInterval);
  const IPersistentObjectPtr levelDetect = iConfig->FindObjectOrEmpty("LevelDetect");
  for (const TLevelDetectType type : {TLevelDetectType::ldtInput, TLevelDetectType::ldtOutput}) {
    const IPersistentObjectPtr channels = levelDetect->FindObjectOrEmpty(TEnum<TLevelDetectType>::ToKey(type));
    for (int channel = 1; channel <= LWRPLevelChannelCount; ++channel)
      LevelDetectConfig[LevelDetectIndex(type, channel)].SetConfig(
          channels->FindObjectOrEmpty(std::to_string(channel)));
  }
}

void TLWRPConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  TBaseTCPConnectionConfigData::DoEnumerateParameters(iCallback);
  const auto string = TParameterValueDefinition::NewString();
  const auto boolean = TParameterValueDefinition::NewBoolean();
  const auto integer = TParameterValueDefinition::NewInteger();
  const auto number = TParameterValueDefinition::NewFloat();

  for (const auto& [path, caption] : {std::pair{"device/name", "Device Name"}, std::pair{"device/product", "Device Product"},
                                      std::pair{"device/model", "Device Model"}, std::pair{"device/version", "Device Version"}})
    Declare(iCallback, path, caption, string, false);
  if (FPSTATEnabled) {
    Declare(iCallback, "status/temperature", "Temperature", number, false);
    for (const auto& [path, caption] : {std::pair{"status/psu", "PSU"}, std::pair{"status/poe", "POE"},
                                        std::pair{"status/net0", "Net0"}, std::pair{"status/net1", "Net1"}})
      Declare(iCallback, path, caption, boolean, false);
  }
  for (int n = 1; n <= SourceCount; ++n)
    DeclareElement(iCallback, "source", "Source", n,
                   {{"name", "Name", string, true},
                    {"enabled", "enabled", boolean, true},
                    {"address", "Address", string, true},
                    {"channels", "Number of Channels", integer, false},
                    {"gain", "Gain", number, true},
                    {"sendaddress", "Send Address", string, false}});
  for (int n = 1; n <= DestinationCount; ++n)
    DeclareElement(iCallback, "destination", "Destination", n,
                   {{"name", "Name", string, true},
                    {"address", "Address", string, true},
                    {"channels", "Number of Channels", integer, true},
                    {"gain", "Gain", number, true},
                    {"up", "Status", boolean, false},
                    {"receiveaddress", "Receive Address", string, false}});
  for (int n = 1; n <= GPICount; ++n)
    DeclareGPIO(iCallback, "gpi", "GPI", n, WriteableGPIs);
  for (int n = 1; n <= GPOCount; ++n)
    DeclareGPIO(iCallback, "gpo", "GPO", n, true);
  for (int output = 1; output <= MixpointCount; ++output)
    for (int input = 1; input <= MixpointCount; ++input)
      Declare(iCallback, Format("mixer/%d/%d", output, input), Format("Mixpoint Output %d Input %d", output, input),
              integer, true);
  for (int n = 1; n <= InputCount; ++n)
    DeclareElement(iCallback, "input", "Input", n, {{"aessync", "AES Sync", boolean, false}});
  for (int channel = 1; channel <= LWRPLevelChannelCount; ++channel)
    if (LevelDetectConfig[LevelDetectIndex(TLevelDetectType::ldtInput, channel)].Enabled)
      DeclareLevelDetector(iCallback, "input", "Input", channel);
  for (int channel = 1; channel <= LWRPLevelChannelCount; ++channel)
    if (LevelDetectConfig[LevelDetectIndex(TLevelDetectType::ldtOutput, channel)].Enabled)
      DeclareLevelDetector(iCallback, "output", "Output", channel);
}
