#include "Protocols/MQTT/MQTTTopics.h"

#include <gtest/gtest.h>

#include <string>

TEST(MQTTTopics, NamesAndFiltersFollowTheProtocolRules)
{
  struct Case {
    std::string Topic;
    bool ValidName;
    bool ValidFilter;
  };
  const Case cases[] = {
      {"studio/on-air", true, true},
      {"/", true, true},
      {"a//b", true, true},
      {"Studio/CMD", true, true},
      {"", false, false},
      {"#", false, true},
      {"+", false, true},
      {"a/#", false, true},
      {"a/+/b", false, true},
      {"+/+/#", false, true},
      {"a/#/b", false, false},
      {"a#", false, false},
      {"a/b#", false, false},
      {"a+/b", false, false},
      {"a/++", false, false},
      {"##", false, false},
      {std::string("a\0b", 3), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidTopicName(c.Topic), c.ValidName) << c.Topic;
    EXPECT_EQ(IsValidTopicFilter(c.Topic), c.ValidFilter) << c.Topic;
  }
}

TEST(MQTTTopics, NameListsAreSortedAndWithoutDuplicatesIgnoringLetterCase)
{
  const auto topics = ValidTopicNamesIgnoringCase({"b/x", "", "A/y", "B/X", "a/+", "a/#", "c"});
  std::vector<std::pair<std::string, std::string>> entries(topics.begin(), topics.end());
  const std::vector<std::pair<std::string, std::string>> expected = {{"a/y", "A/y"}, {"b/x", "b/x"}, {"c", "c"}};
  EXPECT_EQ(entries, expected);
}
