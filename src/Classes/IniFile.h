#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A document in INI form held in memory: "[section]" lines, each followed by "key=value" lines.
// Section names and keys are compared without regard to ASCII letter case; values are text.
// Everything the document does not understand (comments, blank lines, stray text, lines before
// the first section) is kept, so that a file written back keeps the layout a person gave it:
// changed values are rewritten in their own line, new keys go after the last line of their
// section, new sections at the end. Keys and values are read without surrounding blanks; of
// several lines with one key the first counts. A section that occurs twice is read as one.
//
// Reading copes with any input: a UTF-8 or UTF-16 (FF FE) byte-order mark, CR LF, LF or CR line
// ends, any line length; text that is not UTF-8 is read one byte per character. Files are
// written as UTF-8 with the line ends the document was read with (LF for a new one).
class TIniFile {
public:
  explicit TIniFile(std::string iFileName = {});

  const std::string& GetFileName() const { return fFileName; }

  // Replaces the document with the file's content; a file that does not exist gives an empty
  // document. A file that exists but cannot be read leaves the document empty and fails with
  // std::runtime_error naming the file.
  void Load();
  // Writes the whole document to the file, replacing it atomically, readable by the user only.
  // Fails with std::runtime_error naming the file.
  void UpdateFile() const;

  void SetText(std::string_view iText);
  std::string GetText() const;

  // Section names in the order of the document.
  std::vector<std::string> ReadSections() const;
  bool SectionExists(std::string_view iSection) const;
  bool ValueExists(std::string_view iSection, std::string_view iKey) const;
  // The keys of a section in order; ReadSectionValues gives every key and value line, repeated
  // keys included.
  std::vector<std::string> ReadSection(std::string_view iSection) const;
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view iSection) const;

  std::string ReadString(std::string_view iSection, std::string_view iKey, std::string_view iDefault) const;
  // A value that is not a decimal integer in range gives the default.
  int ReadInteger(std::string_view iSection, std::string_view iKey, int iDefault) const;
  // "0" is false, any other integer true; anything else gives the default.
  bool ReadBool(std::string_view iSection, std::string_view iKey, bool iDefault) const;

  // Line breaks in names and values are written as blanks, which keeps every line one line.
  void WriteString(std::string_view iSection, std::string_view iKey, std::string_view iValue);
  void WriteInteger(std::string_view iSection, std::string_view iKey, int iValue);
  void WriteBool(std::string_view iSection, std::string_view iKey, bool iValue);

  void DeleteKey(std::string_view iSection, std::string_view iKey);
  void EraseSection(std::string_view iSection);

private:
  struct TLine {
    std::string Text;  // the line as it is written
    bool IsEntry = false;
    std::string Key;
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::string Header;  // the "[...]" line; empty for the lines before the first section
    std::vector<TLine> Lines;
  };

  const TSection* FindSection(std::string_view iSection) const;
  TSection* FindSection(std::string_view iSection);
  const TLine* FindEntry(std::string_view iSection, std::string_view iKey) const;
  bool TryReadInteger(std::string_view iSection, std::string_view iKey, int& oValue) const;
  void Reindex();

  std::string fFileName;
  std::vector<TSection> fSections;  // the first one holds the lines before any section header
  std::unordered_map<std::string, size_t> fIndex;  // lower-case name -> index in fSections
  bool fCRLF = false;
};
