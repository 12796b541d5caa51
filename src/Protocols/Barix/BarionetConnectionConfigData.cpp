/*
 * Parses the device's text replies, and stores, restores and lists the configuration built from
 * them. Counts from a reply or from stored configuration pass through BoundedBarionetIOCount, and
 * DoEnumerateParameters later loops over them to produce the parameters. The count array is
 * indexed by the enum's numeric value, so the order of TBarionetIOType is also the field order of
 * the reply and must not be changed on its own.
 */
#include "Protocols/Barix/BarionetConnectionConfigData.h"

#include "Classes/Format.h"
#include "Classes/Tools.h"

#include <algorithm>
#include <charconv>
#include <vector>

// Takes 64 bits so that the limit applies before narrowing: 4294967297 gives 99 here, where a cast
// to int first could turn it into 1. Negative counts become 0.
int BoundedBarionetIOCount(int64_t iCount)
{
  return static_cast<int>(std::clamp<int64_t>(iCount, 0, BarionetMaxIOCount));
}

std::optional<TBarionetIOList> ParseBarionetIOReply(std::string_view iLine)
{
  constexpr std::string_view prefix = "io,";
  if (!iLine.starts_with(prefix))
    return std::nullopt;
  std::vector<std::string_view> fields;
  // Empty fields are kept so that later ones hold their position: "io,1,,3" gives three fields,
  // the middle one empty. The loop ends at the field with no comma after it, so "io," alone still
  // gives one empty field.
  for (std::string_view rest = iLine.substr(prefix.size());;) {
    const size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos)
      break;
    rest.remove_prefix(comma + 1);
  }
  TBarionetIOList counts{};
  if (fields.size() != counts.size())
    return std::nullopt;
  for (size_t i = 0; i < counts.size(); ++i)
    counts[i] = BoundedBarionetIOCount(TryStrToInt(fields[i]).value_or(0));
  return counts;
}

std::optional<TBarionetStateChange> ParseBarionetStateChange(std::string_view iLine)
{
  constexpr std::string_view prefix = "statechange,";
  if (!iLine.starts_with(prefix))
    return std::nullopt;
  const std::string_view numbers = iLine.substr(prefix.size());
  // The digit test rejects a minus sign, which from_chars would accept, and from_chars rejects
  // what does not fit: "2147483648" is all digits but out of range.
  auto parse = [](std::string_view iDigits, int32_t& oNumber) {
    const bool digitsOnly = !iDigits.empty() && std::all_of(iDigits.begin(), iDigits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto [end, error] = std::from_chars(iDigits.data(), iDigits.data() + iDigits.size(), oNumber);
    return digitsOnly && error == std::errc() && end == iDigits.data() + iDigits.size();
  };
  // Only the first comma separates. In "statechange,1,2,3" the value part is "2,3", which fails
  // the digit test, so the whole line is refused.
  const size_t comma = numbers.find(',');
  TBarionetStateChange change{};
  if (comma == std::string_view::npos || !parse(numbers.substr(0, comma), change.Address) ||
      !parse(numbers.substr(comma + 1), change.Value))
    return std::nullopt;
  return change;
}

IPersistentObjectPtr TBarionetConnectionConfigData::GetConfig() const
{
  auto config = TBaseTCPConnectionConfigData::GetConfig();
  config->SetBoolean("UDPMode", UDPMode);
  config->SetNumber("UDPPort", UDPPort);
  const auto ioList = config->CreateObject("IOList");
  // Zero counts are left out, and SetConfig reads a missing key back as 0.
  for (int type = 0; type <= TEnum<TBarionetIOType>::MaxValue; ++type)
    if (IOList[static_cast<size_t>(type)] != 0)
      ioList->SetNumber(TEnum<TBarionetIOType>::ToKey(TBarionetIOType(type)), IOList[static_cast<size_t>(type)]);
  return config;
}

void TBarionetConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseTCPConnectionConfigData::SetConfig(iConfig);
  UDPMode = iConfig->FindBoolean("UDPMode", false);
  // Clamped as a 64-bit number before narrowing, so a stored 70000 becomes 65535.
  UDPPort = static_cast<int>(std::clamp<int64_t>(iConfig->FindInteger("UDPPort", DefaultUDPPort), 0, 65535));
  IPersistentObjectPtr ioList;
  const bool found = iConfig->FindObject("IOList", ioList);
  // Each entry is assigned in both cases, so counts from an earlier configuration do not survive
  // loading one without an "IOList" object.
  for (int type = 0; type <= TEnum<TBarionetIOType>::MaxValue; ++type)
    IOList[static_cast<size_t>(type)] =
        found ? BoundedBarionetIOCount(ioList->FindInteger(TEnum<TBarionetIOType>::ToKey(TBarionetIOType(type)), 0)) : 0;
}

void TBarionetConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  const TParameterFlags read{TParameterFlag::tsCanRead};
  const TParameterFlags write{TParameterFlag::tsCanWrite};
  const TParameterFlags readWrite{TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite};
  const auto number = TParameterValueDefinition::NewFloat();
  const auto boolean = TParameterValueDefinition::NewBoolean();
  struct TKind {
    TBarionetIOType Type;
    const char* Path;
    const char* Caption;
    const TParameterValueDefinition& Definition;
    TParameterFlags Flags;
  };
  // The order of this table is the order in which the kinds are reported. Its entries refer to the
  // two value definitions above, which have to live until the loop ends.
  const TKind kinds[] = {
      {TBarionetIOType::iotAnalogIn, "analog/in/%d", "Analog Input %d", number, read},
      {TBarionetIOType::iotDigitalIn, "digital/in/%d", "Digital Input %d", boolean, read},
      {TBarionetIOType::iotAnalogOut, "analog/out/%d", "Analog Output %d", number, write},
      {TBarionetIOType::iotDigitalOut, "digital/out/%d", "Digital Output %d", boolean, write},
      {TBarionetIOType::iotIROut, "ir/%d", "IR Output %d", boolean, write},
      {TBarionetIOType::iotRelay, "relay/%d", "Relay %d", boolean, readWrite},
      {TBarionetIOType::iotTemperature, "temperature/%d", "Temperature Sensor %d", number, read},
  };
  // Numbering starts at 1, and a kind with count 0 reports nothing: three relays give relay/1 to
  // relay/3.
  for (const TKind& kind : kinds)
    for (int n = 1; n <= Count(kind.Type); ++n)
      iCallback({FormatRuntime(kind.Path, n), FormatRuntime(kind.Caption, n), "", kind.Definition, kind.Flags});
}
