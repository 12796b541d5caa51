// The static parameter table of the DHD ECP connection type.
#include "Protocols/DHD/DHDECPConnectionConfigData.h"

#include "Classes/Format.h"

namespace {

using enum TParameterFlag;
const TParameterFlags WriteOnly{tsCanWrite};
const TParameterFlags AllFlags{tsCanRead, tsCanWrite, tsCanRequest, tsFeedback};

// A level can be read only if the console reports it, and the notification mode decides that;
// writing works in either case.
TParameterFlags LevelFlags(bool iReported)
{
  return iReported ? TParameterFlags{tsCanRead, tsCanWrite} : WriteOnly;
}

// The range is the console's, the default span ends at 0 dB.
TParameterValueDefinition LevelDefinition()
{
  auto definition = TParameterValueDefinition::NewFloatWithRange(DHDECPMinLevel, DHDECPMaxLevel);
  definition.FloatDefaultLow = DHDECPMinLevel;
  definition.FloatDefaultHigh = 0.0;
  return definition;
}

// The line break goes before each line but the first, so the finished list has no break at its end
// that could count as an empty item.
void AppendLine(std::string& ioLines, std::string_view iLine)
{
  if (!ioLines.empty())
    ioLines += "\r\n";
  ioLines += iLine;
}

// Every mono member of every input, offered to the routing of one output member.
TParameterValueDefinition MonoInputDefinition(const TDHDECPConnectionConfigData& iConfig)
{
  auto definition = TParameterValueDefinition::NewString();
  for (const auto& entry : iConfig.RoutingConfig) {
    if (!IsInputAudioID(entry.AudioID, iConfig.DeviceType))
      continue;
    // The two lists run in parallel: suffix i belongs to member i, and the loop below relies on
    // that.
    const auto members = GetMonoAudioIDs(entry.AudioID, iConfig.DeviceType);
    const auto suffixes = GetAudioIDChannelSuffixes(entry.AudioID, iConfig.DeviceType);
    const std::string description = GetRoutingDescription(entry);
    for (size_t i = 0; i < members.size(); ++i) {
      const std::string hex = AudioIDToHex(members[i]);
      AppendLine(definition.StringPickList, hex);
      // A mapping line is value=caption. The value has to be the same hexadecimal text as in the
      // pick list, so both come from one variable; the caption repeats it before the description.
      AppendLine(definition.CaptionMapping, Format("%s=%s - %s%s", hex, hex, description, suffixes[i]));
    }
  }
  return definition;
}

// Every input as a whole, offered to the routing of a stereo or 5.1 output.
TParameterValueDefinition WholeInputDefinition(const TDHDECPConnectionConfigData& iConfig)
{
  auto definition = TParameterValueDefinition::NewString();
  for (const auto& entry : iConfig.RoutingConfig) {
    if (!IsInputAudioID(entry.AudioID, iConfig.DeviceType))
      continue;
    // The AudioID is used as configured and not split into members. The signal type is not tested,
    // so mono inputs are offered here too.
    const std::string hex = AudioIDToHex(entry.AudioID);
    AppendLine(definition.StringPickList, hex);
    AppendLine(definition.CaptionMapping, Format("%s=%s - %s", hex, hex, GetRoutingDescription(entry)));
  }
  return definition;
}

// Gives nullptr for a signal type that is not a group, which DoEnumerateParameters also uses as
// its test for leaving out such outputs.
const char* GroupName(TDHDECPSignalType iSignalType)
{
  switch (iSignalType) {
    case TDHDECPSignalType::stStereo:
      return "stereo";
    case TDHDECPSignalType::stSurround:
      return "5.1";
    default:
      return nullptr;
  }
}

}  // namespace

// Calls iCallback once per parameter with its path, caption, description, value definition and
// flags. The report handler builds the same paths when it publishes, for example "logic/5", so a
// path format changed here must be changed there too.
void TDHDECPConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  // Built once and shared by the parameters of that kind, as nothing in them depends on the
  // element.
  const auto boolean = TParameterValueDefinition::NewBoolean();
  const auto string = TParameterValueDefinition::NewString();
  const auto level = LevelDefinition();

  // The whole number range is listed, with or without a configured text. Numbers start at 1 and
  // array entries at 0, hence logic - 1.
  for (int logic = 1; logic <= DHDECPLogicCount; ++logic)
    iCallback({Format("logic/%d", logic), Format("Logic %d", logic), GetConfigDescription(LogicConfig[logic - 1]),
               boolean, AllFlags});

  // At most one kind of level is readable: lnChannel makes it the channels, lnFader the mixer
  // faders, and with lnNone both are write-only.
  const auto channelLevelFlags = LevelFlags(LevelNotification == TDHDECPLevelNotification::lnChannel);
  for (int channel = 1; channel <= DHDECPChannelCount; ++channel) {
    const std::string description = GetConfigDescription(ChannelConfig[channel - 1]);
    iCallback({Format("channel/%d/start", channel), Format("Channel %d Start", channel), description, boolean,
               WriteOnly});
    iCallback({Format("channel/%d/pfl", channel), Format("Channel %d PFL", channel), description, boolean,
               WriteOnly});
    iCallback({Format("channel/%d/level", channel), Format("Channel %d Level", channel), description, level,
               channelLevelFlags});
    // The value is a string because the packet for a timed level carries a level, a time and a
    // flag, which one number cannot hold.
    iCallback({Format("channel/%d/timedlevel", channel), Format("Channel %d Level Timed", channel), description,
               string, WriteOnly});
  }

  const auto faderLevelFlags = LevelFlags(LevelNotification == TDHDECPLevelNotification::lnFader);
  for (int mixer = 1; mixer <= DHDECPMixerCount; ++mixer)
    for (int fader = 1; fader <= DHDECPFadersPerMixer; ++fader) {
      // For mixer 2 and fader 3 the index is 1 * 48 + 2 = 50. The text is shared by the four
      // parameters of the fader.
      const std::string description = GetConfigDescription(FaderConfig[DHDECPFaderConfigIndex(mixer, fader)]);
      iCallback({Format("mixer/%d/fader/%d/start", mixer, fader), Format("Mixer %d Fader %d Start", mixer, fader),
                 description, boolean, WriteOnly});
      iCallback({Format("mixer/%d/fader/%d/pfl", mixer, fader), Format("Mixer %d Fader %d PFL", mixer, fader),
                 description, boolean, WriteOnly});
      iCallback({Format("mixer/%d/fader/%d/level", mixer, fader), Format("Mixer %d Fader %d Level", mixer, fader),
                 description, level, faderLevelFlags});
      iCallback({Format("mixer/%d/fader/%d/timedlevel", mixer, fader),
                 Format("Mixer %d Fader %d Level Timed", mixer, fader), description, string, WriteOnly});
    }

  // Write-only in every notification mode, because the report decoder knows no potentiometer
  // report.
  for (int potentiometer = 1; potentiometer <= DHDECPPotentiometerCount; ++potentiometer)
    iCallback({Format("potentiometer/%d", potentiometer), Format("Potentiometer %d Level", potentiometer),
               GetConfigDescription(PotentiometerConfig[potentiometer - 1]), level, WriteOnly});

  // Both pick lists hold every input, wherever it stands in the list.
  const auto monoInput = MonoInputDefinition(*this);
  const auto wholeInput = WholeInputDefinition(*this);

  // First pass: an output contributes one parameter for each mono member. Inputs are skipped, as
  // they appear only as choices in the pick lists.
  for (const auto& entry : RoutingConfig) {
    if (!IsOutputAudioID(entry.AudioID, DeviceType))
      continue;
    const auto members = GetMonoAudioIDs(entry.AudioID, DeviceType);
    const auto suffixes = GetAudioIDChannelSuffixes(entry.AudioID, DeviceType);
    const std::string description = GetRoutingDescription(entry);
    for (size_t i = 0; i < members.size(); ++i) {
      const std::string hex = AudioIDToHex(members[i]);
      // The suffix tells apart the members of one entry, which otherwise share its description.
      // Only mono inputs are offered, since one member takes one mono source.
      iCallback({"routing/" + hex, "Routing " + hex, description + std::string(suffixes[i]), monoInput, AllFlags});
    }
  }

  // A second pass rather than part of the first, so that the group routings come after the
  // routings of all members.
  for (const auto& entry : RoutingConfig) {
    const char* groupName = GroupName(GetAudioIDSignalType(entry.AudioID, DeviceType));
    // Mono outputs stop here because the first pass has already covered them.
    if (!IsOutputAudioID(entry.AudioID, DeviceType) || groupName == nullptr)
      continue;
    const std::string hex = AudioIDToHex(entry.AudioID);
    // The path holds the AudioID of the whole group, the same one HandleCrosspoint uses to publish
    // the group's value.
    iCallback({"routing/" + hex, Format("Routing %s (%s)", hex, groupName), GetRoutingDescription(entry),
               wholeInput, AllFlags});
  }
}
