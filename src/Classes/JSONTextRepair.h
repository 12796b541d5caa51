#pragma once

#include <optional>
#include <string>
#include <string_view>

// Two forms that RFC 8259 allows but the JSON parser refuses, rewritten so that it reads them:
// a number beyond the range of a double becomes the largest finite double of its sign, and a
// surrogate escape without its partner (such as "\ud800") becomes "\ufffd", the replacement
// character. Nothing when the text holds neither. The text need not be valid JSON: what the
// repair does not recognise stays as it is, for the parser to refuse.
std::optional<std::string> RepairJSONText(std::string_view iText);
