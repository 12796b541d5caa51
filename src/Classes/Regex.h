#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// One match of a regular expression: the whole match as group 0 and the capture groups 1 .. n.
// It refers to the text it was found in, which must outlive it.
class TRegexMatch {
public:
  static constexpr size_t NotMatched = static_cast<size_t>(-1);

  bool Success() const { return !fOffsets.empty(); }
  // The number of groups, the whole match included.
  int GroupCount() const { return static_cast<int>(fOffsets.size() / 2); }
  bool GroupMatched(int iGroup) const { return Position(iGroup) != NotMatched; }
  // The text of a group; empty when the group took no part in the match or does not exist.
  std::string_view Group(int iGroup) const;
  std::string_view Value() const { return Group(0); }
  // Byte offset of a group in the text, or NotMatched.
  size_t Position(int iGroup = 0) const;
  size_t Length(int iGroup = 0) const { return Group(iGroup).size(); }

private:
  friend class TRegex;
  std::string_view fText;
  std::vector<size_t> fOffsets;  // start and end of each group
};

// A compiled regular expression (PCRE2, UTF-8 texts; invalid UTF-8 in a text never matches where
// it occurs but is no error). Compiled once; matching may run on several threads at once.
class TRegex {
public:
  // Fails with std::runtime_error naming the fault and its offset when the pattern is not valid.
  explicit TRegex(std::string_view iPattern, bool iIgnoreCase = false);

  // The first match at or after byte offset iStart; not anchored.
  bool Match(std::string_view iText, TRegexMatch& oMatch, size_t iStart = 0) const;
  bool IsMatch(std::string_view iText) const;
  // Every match from left to right, none overlapping; an empty match right after another match
  // is not reported.
  std::vector<TRegexMatch> Matches(std::string_view iText) const;
  // The number of capture groups of the pattern.
  int CaptureCount() const;

private:
  bool MatchAt(std::string_view iText, size_t iStart, unsigned iOptions, TRegexMatch& oMatch) const;

  struct TCode;
  std::shared_ptr<const TCode> fCode;
};

// The first match of the expression anywhere in the text; an empty match does not count.
bool RegexMatch(std::string_view iText, const TRegex& iRegex, TRegexMatch& oMatch);
