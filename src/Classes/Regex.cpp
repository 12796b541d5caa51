#include "Classes/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>
#include <string>

struct TRegex::TCode {
  pcre2_code* Code = nullptr;
  int CaptureCount = 0;
  ~TCode() { pcre2_code_free(Code); }
};

namespace {

std::string ErrorText(int iError)
{
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(iError, buffer, sizeof buffer);
  return length > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length)) : "error";
}

}  // namespace

std::string_view TRegexMatch::Group(int iGroup) const
{
  const size_t start = Position(iGroup);
  return start == NotMatched ? std::string_view() : fText.substr(start, fOffsets[2 * iGroup + 1] - start);
}

size_t TRegexMatch::Position(int iGroup) const
{
  if (iGroup < 0 || iGroup >= GroupCount())
    return NotMatched;
  return fOffsets[2 * static_cast<size_t>(iGroup)];
}

TRegex::TRegex(std::string_view iPattern, bool iIgnoreCase)
{
  auto code = std::make_shared<TCode>();
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (iIgnoreCase ? PCRE2_CASELESS : 0);
  code->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(iPattern.data()), iPattern.size(), options, &error,
                             &errorOffset, nullptr);
  if (!code->Code)
    throw std::runtime_error("Invalid regular expression \"" + std::string(iPattern) + "\": " + ErrorText(error) +
                             " at offset " + std::to_string(errorOffset));
  pcre2_jit_compile(code->Code, PCRE2_JIT_COMPLETE);  // without JIT support matching is only slower
  uint32_t captures = 0;
  pcre2_pattern_info(code->Code, PCRE2_INFO_CAPTURECOUNT, &captures);
  code->CaptureCount = static_cast<int>(captures);
  fCode = std::move(code);
}

int TRegex::CaptureCount() const
{
  return fCode->CaptureCount;
}

bool TRegex::MatchAt(std::string_view iText, size_t iStart, unsigned iOptions, TRegexMatch& oMatch) const
{
  oMatch = TRegexMatch();
  if (iStart > iText.size())
    return false;
  const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(fCode->Code, nullptr), &pcre2_match_data_free);
  if (!data)
    throw std::bad_alloc();
  const auto subject = reinterpret_cast<PCRE2_SPTR>(iText.data());
  int result = pcre2_match(fCode->Code, subject, iText.size(), iStart, iOptions, data.get(), nullptr);
  if (result == PCRE2_ERROR_JIT_STACKLIMIT)
    result = pcre2_match(fCode->Code, subject, iText.size(), iStart, iOptions | PCRE2_NO_JIT, data.get(), nullptr);
  if (result < 0)  // no match, or a limit reached: either way nothing was found
    return false;

  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
  const size_t groups = static_cast<size_t>(CaptureCount()) + 1;
  oMatch.fText = iText;
  oMatch.fOffsets.resize(2 * groups, TRegexMatch::NotMatched);
  for (size_t i = 0; i < 2 * groups && i < 2 * static_cast<size_t>(result); ++i)
    oMatch.fOffsets[i] = offsets[i] == PCRE2_UNSET ? TRegexMatch::NotMatched : offsets[i];
  return true;
}

bool TRegex::Match(std::string_view iText, TRegexMatch& oMatch, size_t iStart) const
{
  return MatchAt(iText, iStart, 0, oMatch);
}

bool TRegex::IsMatch(std::string_view iText) const
{
  TRegexMatch match;
  return Match(iText, match);
}

std::vector<TRegexMatch> TRegex::Matches(std::string_view iText) const
{
  std::vector<TRegexMatch> matches;
  size_t start = 0;
  TRegexMatch match;
  while (MatchAt(iText, start, matches.empty() ? 0 : PCRE2_NOTEMPTY_ATSTART, match)) {
    start = match.Position() + match.Length();
    matches.push_back(std::move(match));
  }
  return matches;
}

bool RegexMatch(std::string_view iText, const TRegex& iRegex, TRegexMatch& oMatch)
{
  return iRegex.Match(iText, oMatch) && oMatch.Length() > 0;
}
