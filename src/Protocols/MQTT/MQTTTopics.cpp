#include "Protocols/MQTT/MQTTTopics.h"

#include "Classes/Tools.h"

namespace {

// A zero byte is no character of a topic, and it would end the text early where a C string carries it.
constexpr std::string_view WildcardsAndZero("+#\0", 3);

}  // namespace

bool IsValidTopicName(std::string_view iTopic)
{
  return !iTopic.empty() && iTopic.find_first_of(WildcardsAndZero) == std::string_view::npos;
}

bool IsValidTopicFilter(std::string_view iFilter)
{
  if (iFilter.empty())
    return false;
  size_t levelStart = 0;
  for (;;) {
    const size_t levelEnd = iFilter.find('/', levelStart);
    const bool lastLevel = levelEnd == std::string_view::npos;
    const std::string_view level = iFilter.substr(levelStart, lastLevel ? std::string_view::npos : levelEnd - levelStart);
    if (level.find_first_of(WildcardsAndZero) != std::string_view::npos && level != "+" && !(level == "#" && lastLevel))
      return false;
    if (lastLevel)
      return true;
    levelStart = levelEnd + 1;
  }
}

std::map<std::string, std::string> ValidTopicNamesIgnoringCase(const std::vector<std::string>& iTopics)
{
  std::map<std::string, std::string> topics;
  for (const std::string& topic : iTopics)
    if (IsValidTopicName(topic))
      topics.try_emplace(LowerCase(topic), topic);
  return topics;
}
