/*
 * Translates a parsed Blade message into parameter values for the publish callback. The target's
 * key picks a handler, which checks the number and parameters and publishes only when they fit;
 * otherwise the message is dropped without an error. No state is kept between messages and the
 * configuration is not consulted.
 */
#include "Protocols/WheatNet/BladeACIEvents.h"

#include "Classes/Format.h"
#include "Classes/Tools.h"
#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"

#include <optional>
#include <string_view>

namespace {

// The number in the target's value when it is one of 1..iCount.
std::optional<int> TargetNumber(std::string_view iText, int iCount)
{
  const std::optional<int> number = TryStrToInt(iText);
  // The number test comes first, since the comparisons read the optional's value.
  if (!number || *number < 1 || *number > iCount)
    return std::nullopt;
  return number;
}

// The value of the message's one and only parameter when its key is iKey.
std::optional<std::string> OnlyParameter(const TWNIPMessage& iMessage, std::string_view iKey)
{
  // A second parameter disqualifies the message, even when the first has the wanted key.
  if (iMessage.Parameters.size() != 1)
    return std::nullopt;
  const TWNIPKeyValue& parameter = iMessage.Parameters.front();
  if (parameter.Key != iKey || !parameter.HasValue)
    return std::nullopt;
  return parameter.Value;
}

void HandleSystemReply(const TWNIPMessage& iMessage, const TBladeACIPublish& iPublish)
{
  std::string value;
  // The two properties are independent: a reply with just TEMP publishes the temperature and
  // leaves the Blade ID alone. Sharing the variable works because TryGetParameterValue clears it
  // first.
  if (iMessage.TryGetParameterValue("TEMP", value))
    iPublish("system/temperature", TParameterValue(value));
  if (iMessage.TryGetParameterValue("BLID", value))
    iPublish("system/bladeid", TParameterValue(value));
}

void HandleSLIOEvent(const TWNIPMessage& iMessage, const TBladeACIPublish& iPublish)
{
  const auto slio = TargetNumber(iMessage.Target.Value, BladeSLIOCount);
  const auto level = OnlyParameter(iMessage, "LVL");
  // "<SLIOEVENT:5|LVL:1>" publishes true for "slio/5". A level text other than "1" counts as
  // false.
  if (iMessage.Target.HasValue && slio && level)
    iPublish(Format("slio/%d", *slio), TParameterValue(*level == "1"));
}

void HandleLIOEvent(const TWNIPMessage& iMessage, const TBladeACIPublish& iPublish)
{
  // "group.number", and only group 0 exists.
  constexpr std::string_view Group = "0.";
  const std::string_view target = iMessage.Target.Value;
  if (!iMessage.Target.HasValue || !target.starts_with(Group))
    return;
  // For the target value "0.12" the group prefix is cut off and "12" gives "lio/0/12"; "0.49" is
  // beyond the 48 signals and publishes nothing.
  const auto lio = TargetNumber(target.substr(Group.size()), BladeLIOCount);
  const auto level = OnlyParameter(iMessage, "LVL");
  if (lio && level)
    iPublish(Format("lio/0/%d", *lio), TParameterValue(*level == "1"));
}

void HandleSalvoEvent(const TWNIPMessage& iMessage, const TBladeACIPublish& iPublish)
{
  const auto salvo = TargetNumber(iMessage.Target.Value, BladeSalvoCount);
  // An empty optional compares unequal to "1", so a missing FIRE needs no test of its own.
  // "FIRE:0" publishes nothing, as a trigger has no off state.
  if (iMessage.Target.HasValue && salvo && OnlyParameter(iMessage, "FIRE") == "1")
    iPublish(Format("salvo/%d", *salvo), TParameterValue::NewTrigger());
}

}  // namespace

void HandleBladeACIMessage(const TWNIPMessage& iMessage, const TBladeACIPublish& iPublish)
{
  // Keys are compared exactly, letter case included.
  const std::string& target = iMessage.Target.Key;
  if (target == "SYS")
    HandleSystemReply(iMessage, iPublish);
  else if (target == "SLIOEVENT")
    HandleSLIOEvent(iMessage, iPublish);
  else if (target == "LIOEVENT")
    HandleLIOEvent(iMessage, iPublish);
  else if (target == "SALVOEVENT")
    HandleSalvoEvent(iMessage, iPublish);
}
