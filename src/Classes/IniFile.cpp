#include "Classes/IniFile.h"

#include "Classes/AtomicFile.h"
#include "Classes/ReadFile.h"
#include "Classes/TextEncoding.h"
#include "Classes/Tools.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view Blanks = " \t";
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view iText)
{
  const size_t first = iText.find_first_not_of(Blanks);
  if (first == std::string_view::npos)
    return {};
  return iText.substr(first, iText.find_last_not_of(Blanks) - first + 1);
}

// A name or value as one line of text.
std::string OneLine(std::string_view iText)
{
  std::string text(Trim(iText));
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

}  // namespace

TIniFile::TIniFile(std::string iFileName) : fFileName(std::move(iFileName))
{
  SetText({});
}

void TIniFile::Load()
{
  SetText({});
  std::error_code error;
  if (!std::filesystem::exists(fFileName, error) && !error)
    return;
  SetText(DecodeFileText(ReadWholeFile(fFileName)));
}

void TIniFile::UpdateFile() const
{
  WriteFileAtomically(fFileName, GetText(), true);
}

void TIniFile::SetText(std::string_view iText)
{
  while (iText.starts_with(Utf8ByteOrderMark))  // a mark, even repeated, is not part of the first line
    iText.remove_prefix(Utf8ByteOrderMark.size());
  fSections.assign(1, TSection());
  fIndex.clear();
  fCRLF = iText.find("\r\n") != std::string_view::npos;

  TSection* section = &fSections.front();
  while (!iText.empty()) {
    const size_t end = iText.find_first_of("\r\n");
    const std::string_view text = iText.substr(0, end);
    iText.remove_prefix(end == std::string_view::npos ? iText.size()
                                                      : end + (iText.substr(end, 2) == "\r\n" ? 2 : 1));

    const std::string_view trimmed = Trim(text);
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      const std::string name(Trim(trimmed.substr(1, trimmed.size() - 2)));
      const auto [found, added] = fIndex.try_emplace(LowerCase(name), fSections.size());
      if (added)
        fSections.push_back({name, std::string(text), {}});
      section = &fSections[found->second];
      continue;
    }
    TLine line;
    line.Text = text;
    const size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos && !trimmed.starts_with(';')) {
      line.IsEntry = true;
      line.Key = Trim(trimmed.substr(0, equals));
      line.Value = Trim(trimmed.substr(equals + 1));
    }
    section->Lines.push_back(std::move(line));
  }
}

std::string TIniFile::GetText() const
{
  const std::string_view lineEnd = fCRLF ? "\r\n" : "\n";
  std::string text;
  for (const TSection& section : fSections) {
    if (&section != &fSections.front())
      (text += section.Header) += lineEnd;
    for (const TLine& line : section.Lines)
      (text += line.Text) += lineEnd;
  }
  return text;
}

void TIniFile::Reindex()
{
  fIndex.clear();
  for (size_t i = 1; i < fSections.size(); ++i)
    fIndex.emplace(LowerCase(fSections[i].Name), i);
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view iSection) const
{
  // Names are looked up the way they are written, so that what was written is found again.
  const auto found = fIndex.find(LowerCase(OneLine(iSection)));
  return found == fIndex.end() ? nullptr : &fSections[found->second];
}

TIniFile::TSection* TIniFile::FindSection(std::string_view iSection)
{
  return const_cast<TSection*>(std::as_const(*this).FindSection(iSection));
}

const TIniFile::TLine* TIniFile::FindEntry(std::string_view iSection, std::string_view iKey) const
{
  const TSection* section = FindSection(iSection);
  if (!section)
    return nullptr;
  const std::string key = OneLine(iKey);
  for (const TLine& line : section->Lines)
    if (line.IsEntry && SameText(line.Key, key))
      return &line;
  return nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const
{
  std::vector<std::string> names;
  for (size_t i = 1; i < fSections.size(); ++i)
    names.push_back(fSections[i].Name);
  return names;
}

bool TIniFile::SectionExists(std::string_view iSection) const
{
  return FindSection(iSection) != nullptr;
}

bool TIniFile::ValueExists(std::string_view iSection, std::string_view iKey) const
{
  return FindEntry(iSection, iKey) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view iSection) const
{
  std::vector<std::string> keys;
  for (auto& entry : ReadSectionValues(iSection))
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return SameText(k, entry.first); }))
      keys.push_back(std::move(entry.first));
  return keys;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view iSection) const
{
  std::vector<std::pair<std::string, std::string>> values;
  if (const TSection* section = FindSection(iSection))
    for (const TLine& line : section->Lines)
      if (line.IsEntry)
        values.emplace_back(line.Key, line.Value);
  return values;
}

std::string TIniFile::ReadString(std::string_view iSection, std::string_view iKey, std::string_view iDefault) const
{
  const TLine* entry = FindEntry(iSection, iKey);
  return std::string(entry ? std::string_view(entry->Value) : iDefault);
}

bool TIniFile::TryReadInteger(std::string_view iSection, std::string_view iKey, int& oValue) const
{
  const TLine* entry = FindEntry(iSection, iKey);
  if (!entry || entry->Value.empty())
    return false;
  const std::string_view text = entry->Value;
  const size_t sign = text.starts_with('+') ? 1 : 0;
  const auto [end, error] = std::from_chars(text.data() + sign, text.data() + text.size(), oValue);
  return error == std::errc() && end == text.data() + text.size();
}

int TIniFile::ReadInteger(std::string_view iSection, std::string_view iKey, int iDefault) const
{
  int value = 0;
  return TryReadInteger(iSection, iKey, value) ? value : iDefault;
}

bool TIniFile::ReadBool(std::string_view iSection, std::string_view iKey, bool iDefault) const
{
  int value = 0;
  return TryReadInteger(iSection, iKey, value) ? value != 0 : iDefault;
}

void TIniFile::WriteString(std::string_view iSection, std::string_view iKey, std::string_view iValue)
{
  const std::string key = OneLine(iKey);
  const std::string value = OneLine(iValue);
  TSection* section = FindSection(iSection);
  if (!section) {
    std::vector<TLine>& previous = fSections.back().Lines;
    if (!previous.empty() && !Trim(previous.back().Text).empty())
      previous.push_back({});
    const std::string name = OneLine(iSection);
    fSections.push_back({name, "[" + name + "]", {}});
    fIndex.emplace(LowerCase(name), fSections.size() - 1);
    section = &fSections.back();
  }
  std::vector<TLine>& lines = section->Lines;
  const auto entry = std::find_if(lines.begin(), lines.end(),
                                  [&](const TLine& line) { return line.IsEntry && SameText(line.Key, key); });
  if (entry != lines.end()) {
    entry->Text = entry->Key + "=" + value;
    entry->Value = value;
    return;
  }
  // After the last line that is not blank, so that the blank line before the next section stays.
  const auto lastText = std::find_if(lines.rbegin(), lines.rend(), [](const TLine& l) { return !Trim(l.Text).empty(); });
  lines.insert(lastText.base(), {key + "=" + value, true, key, value});
}

void TIniFile::WriteInteger(std::string_view iSection, std::string_view iKey, int iValue)
{
  WriteString(iSection, iKey, std::to_string(iValue));
}

void TIniFile::WriteBool(std::string_view iSection, std::string_view iKey, bool iValue)
{
  WriteString(iSection, iKey, iValue ? "1" : "0");
}

void TIniFile::DeleteKey(std::string_view iSection, std::string_view iKey)
{
  const std::string key = OneLine(iKey);
  if (TSection* section = FindSection(iSection))
    std::erase_if(section->Lines, [&](const TLine& line) { return line.IsEntry && SameText(line.Key, key); });
}

void TIniFile::EraseSection(std::string_view iSection)
{
  if (const TSection* section = FindSection(iSection)) {
    fSections.erase(fSections.begin() + (section - fSections.data()));
    Reindex();
  }
}
