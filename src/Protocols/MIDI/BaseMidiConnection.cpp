#include "Protocols/MIDI/BaseMidiConnection.h"

#include <exception>

#include "Classes/Format.h"

// ---- TBaseMidiConnectionConfigData ------------------------------------------------------------

IPersistentObjectPtr TBaseMidiConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetNumber("DeviceIndex", DeviceIndex);
  return config;
}

void TBaseMidiConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  DeviceIndex = FindInt(*iConfig, "DeviceIndex", DeviceIndex);
}

std::vector<std::string_view> TBaseMidiConnectionConfigData::KeysBesideStaticParameters() const
{
  auto keys = TBaseParameterConnectionConfigData::KeysBesideStaticParameters();
  keys.push_back("DeviceIndex");
  return keys;
}

void TBaseMidiConnectionConfigData::EnumerateMessageParameters(const TParameterCallback& iCallback,
                                                               const TParameterFlags& iFlags)
{
  const TParameterValueDefinition dataByte = TParameterValueDefinition::NewIntegerWithRange(0, 127);
  for (int status = 0; status <= 255; ++status)
    for (int data = 0; data <= 127; ++data)
      iCallback({Format("%d/%d", status, data), Format("Status %d Data %d", status, data), "", dataByte, iFlags});
}

// ---- TBaseMidiConnection -----------------------------------------------------------------------

TBaseMidiConnection::TBaseMidiConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseParameterConnection(iContext, iConfigData),
    fMidiConfigData(dynamic_cast<TBaseMidiConnectionConfigData&>(iConfigData))
{
  if (fMidiConfigData.DeviceIndex == -1)
    throw EConnectionError("Device is not set");
}

TMidiCallback TBaseMidiConnection::MidiCallback()
{
  return [this](uint32_t iMessage, uint32_t iParam1, uint32_t iParam2) {
    try {
      HandleMidiMessage(iMessage, iParam1, iParam2);
    } catch (const std::exception& e) {
      try {
        LogFmt(TLogLevel::llError, "Error handling MIDI message: %s", e.what());
      } catch (...) {
      }
    } catch (...) {
    }
  };
}

EConnectionError TBaseMidiConnection::OpenError(std::string_view iCall, const TMidiError& iError)
{
  std::string text = Format("Error opening device: %s error %d", std::string(iCall), static_cast<int>(iError.Code));
  if (!iError.Reason.empty())
    text += " (" + iError.Reason + ")";
  return EConnectionError(text);
}
