#include "Protocols/EmberPlus/EmberPlusMatrixTexts.h"

#include "Classes/Regex.h"
#include "Classes/Tools.h"

#include <algorithm>

using EmberPlus::EGlowConnectionOperation;

namespace {

EGlowConnectionOperation OperationOfSign(std::string_view iSign)
{
  if (iSign == "+")
    return EGlowConnectionOperation::Connect;
  if (iSign == "-")
    return EGlowConnectionOperation::Disconnect;
  return EGlowConnectionOperation::Absolute;
}

// The numbers of a comma-separated list; empty parts are dropped.
std::vector<int32_t> ParseNumberList(std::string_view iText)
{
  std::vector<int32_t> numbers;
  size_t start = 0;
  while (start <= iText.size()) {
    const size_t end = std::min(iText.find(',', start), iText.size());
    if (end > start)
      numbers.push_back(StrToInt(iText.substr(start, end - start)));
    start = end + 1;
  }
  return numbers;
}

}  // namespace

std::string FormatMatrixSources(const std::vector<int32_t>& iSources)
{
  std::string text;
  for (int32_t source : iSources) {
    if (!text.empty())
      text += ',';
    text += std::to_string(source);
  }
  return text;
}

std::string FormatMatrixState(const TGlowTreeMatrix& iMatrix)
{
  std::string text;
  for (int32_t target : iMatrix.GetTargets()) {
    const auto sources = iMatrix.GetSourcesOfTarget(target);
    if (sources.empty())
      continue;
    if (!text.empty())
      text += ' ';
    text += std::to_string(target) + ":" + FormatMatrixSources(sources);
  }
  return text;
}

std::vector<TEmberPlusMatrixConnection> ParseMatrixSetText(std::string_view iText)
{
  static const TRegex partForm(R"(([-\+])?(\d+):(\d+(,\d+)*)?)");
  std::vector<TEmberPlusMatrixConnection> connections;
  size_t start = 0;
  while (start < iText.size()) {
    const size_t end = std::min(iText.find(' ', start), iText.size());
    const std::string_view part = iText.substr(start, end - start);
    start = end + 1;
    TRegexMatch match;
    if (part.empty() || !partForm.Match(part, match))
      continue;
    connections.push_back(
        {StrToInt(match.Group(2)), ParseNumberList(match.Group(3)), OperationOfSign(match.Group(1))});
  }
  return connections;
}

std::optional<TEmberPlusMatrixConnection> ParseMatrixTargetSetText(std::string_view iText, int32_t iTarget)
{
  static const TRegex targetForm(R"(^\s*([-\+])?(\d+(,\d+)*)?\s*$)");
  TRegexMatch match;
  if (!targetForm.Match(iText, match))
    return std::nullopt;
  return TEmberPlusMatrixConnection{iTarget, ParseNumberList(match.Group(2)), OperationOfSign(match.Group(1))};
}
