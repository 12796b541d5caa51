/*
 * Converts matrix connections between the numbers of the Ember+ tree and the texts that show and
 * set them. For output, TMatrixStateText keeps one formatted part per target and joins them on
 * request. For input, a regular expression settles the form first, and its groups then become
 * numbers and an operation; the helpers rely on that check and do none themselves.
 */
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
  // For "1,7" start goes 0, 2, 4 and the loop ends as 4 exceeds the size 3. An empty text gets one
  // pass that adds nothing.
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

void TMatrixStateText::UpdateTarget(const TGlowTreeMatrix& iMatrix, int32_t iTarget)
{
  const auto old = fParts.find(iTarget);
  if (old != fParts.end()) {
    // The length must be taken off before the erase, which destroys the string it is read from.
    fPartsLength -= old->second.size();
    fParts.erase(old);
  }
  const auto sources = iMatrix.GetSourcesOfTarget(iTarget);
  if (sources.empty())
    return;
  const auto& part = fParts.emplace(iTarget, std::to_string(iTarget) + ":" + FormatMatrixSources(sources)).first->second;
  fPartsLength += part.size();
}

std::string TMatrixStateText::Text() const
{
  std::string text;
  // One blank is counted per part, one more than needed: "1:3" and "2:1,5" reserve 8 + 2 = 10 for
  // a text of 9.
  text.reserve(fPartsLength + fParts.size());
  for (const auto& [target, part] : fParts) {
    if (!text.empty())
      text += ' ';
    text += part;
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
    // "+2:1,5" gives target 2, sources 1 and 5, Connect; "6:" gives target 6 without sources,
    // Absolute.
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
