#pragma once

#include <stdexcept>
#include <string>

// Runs iAction and returns the text of the std::runtime_error it throws, or "" when it throws none.
template <class Action>
std::string FailureOf(Action&& iAction)
{
  try {
    iAction();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}
