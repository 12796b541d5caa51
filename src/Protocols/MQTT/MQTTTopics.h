#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// The MQTT 3.1.1 rules for topics, checked before a topic goes to the broker.

// A topic a message may be published to: not empty, no "+", no "#" and no zero byte.
bool IsValidTopicName(std::string_view iTopic);
// A topic filter a subscription may name: not empty, "+" only as a whole level, "#" only as the
// whole last level ("a/+/b", "a/#", "#"; not "a+", "a/#/b", "a#"), no zero byte.
bool IsValidTopicFilter(std::string_view iFilter);

// The valid topic names among iTopics (so neither empty entries nor filters with wildcards), sorted
// and without duplicates, both ignoring letter case: keyed by the lower-case form, each holding the
// first spelling found.
std::map<std::string, std::string> ValidTopicNamesIgnoringCase(const std::vector<std::string>& iTopics);
