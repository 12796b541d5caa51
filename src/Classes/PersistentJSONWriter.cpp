// The JSON text of a value: AsJSon and Save.

#include "Classes/AtomicFile.h"
#include "Classes/FloatFormat.h"
#include "Classes/PersistentStorage.h"
#include "Classes/TextEncoding.h"

#include <cmath>
#include <limits>

namespace {

// The largest magnitude whose 15-digit text still reads back as a finite number: above it the
// text rounds up past the largest double ("1.79769313486232E308") and would not parse again.
constexpr double LargestWritableMagnitude = 1.79769313486231e308;

class TJSonWriter {
public:
  TJSonWriter(std::string& oText, bool iIndent, bool iEscape) : fText(oText), fIndent(iIndent), fEscape(iEscape) {}

  void Write(const IPersistentStorage& iValue)
  {
    switch (iValue.GetType()) {
      case TPersistentType::ptNumber:
        WriteNumber(static_cast<const TPersistentNumber&>(iValue).GetValue());
        break;
      case TPersistentType::ptString:
        WriteString(static_cast<const TPersistentString&>(iValue).GetValue());
        break;
      case TPersistentType::ptBoolean:
        fText += static_cast<const TPersistentBoolean&>(iValue).GetValue() ? "true" : "false";
        break;
      case TPersistentType::ptArray:
        WriteArray(static_cast<const TPersistentArray&>(iValue));
        break;
      case TPersistentType::ptObject:
        WriteObject(static_cast<const TPersistentObject&>(iValue));
        break;
      case TPersistentType::ptNull:
      case TPersistentType::ptDateTime:
        fText += "null";
        break;
    }
  }

private:
  void WriteArray(const TPersistentArray& iArray)
  {
    WriteContainer('[', ']', iArray.GetItems(), [this](const IPersistentStoragePtr& iItem) { Write(*iItem); });
  }

  void WriteObject(const TPersistentObject& iObject)
  {
    WriteContainer('{', '}', iObject.GetItems(), [this](const auto& iMember) {
      WriteString(iMember.first);
      fText += fIndent ? ": " : ":";
      Write(*iMember.second);
    });
  }

  // An empty container stays on one line: {} and [].
  template <class Items, class WriteItem>
  void WriteContainer(char iOpen, char iClose, const Items& iItems, WriteItem&& iWriteItem)
  {
    fText += iOpen;
    if (!iItems.empty()) {
      ++fDepth;
      bool first = true;
      for (const auto& item : iItems) {
        if (!first)
          fText += ',';
        first = false;
        NewLine();
        iWriteItem(item);
      }
      --fDepth;
      NewLine();
    }
    fText += iClose;
  }

  void NewLine()
  {
    if (fIndent) {
      fText += "\r\n";
      fText.append(2 * static_cast<size_t>(fDepth), ' ');
    }
  }

  void WriteNumber(double iValue)
  {
    if (!std::isfinite(iValue)) {
      fText += "null";  // JSON has no text for NaN and the infinities
      return;
    }
    if (std::abs(iValue) > LargestWritableMagnitude)
      iValue = std::copysign(LargestWritableMagnitude, iValue);
    fText += FormatFloat(iValue);
  }

  void WriteString(std::string_view iText)
  {
    fText += '"';
    size_t runStart = 0;
    size_t pos = 0;
    while (pos < iText.size()) {
      const auto byte = static_cast<unsigned char>(iText[pos]);
      const bool plain = byte != '"' && byte != '\\' && (fEscape ? byte >= 0x20 && byte < 0x80 : byte != 0);
      if (plain) {
        ++pos;
        continue;
      }
      fText.append(iText, runStart, pos - runStart);
      if (byte == '"' || byte == '\\') {
        fText += '\\';
        fText += static_cast<char>(byte);
        ++pos;
      } else if (byte < 0x20) {
        WriteControl(byte);
        ++pos;
      } else {
        char32_t codePoint;
        if (!DecodeUtf8(iText, pos, codePoint))
          codePoint = 0xFFFD;  // a byte that is not UTF-8 cannot be told apart from any other
        WriteCodePoint(codePoint);
      }
      runStart = pos;
    }
    fText.append(iText, runStart, pos - runStart);
    fText += '"';
  }

  void WriteControl(unsigned char iByte)
  {
    switch (iByte) {
      case '\b': fText += "\\b"; break;
      case '\t': fText += "\\t"; break;
      case '\n': fText += "\\n"; break;
      case '\f': fText += "\\f"; break;
      case '\r': fText += "\\r"; break;
      default: WriteUnicodeEscape(iByte); break;
    }
  }

  // A character outside the Basic Multilingual Plane is written as its UTF-16 surrogate pair.
  void WriteCodePoint(char32_t iCodePoint)
  {
    if (iCodePoint >= 0x10000) {
      const char32_t offset = iCodePoint - 0x10000;
      WriteUnicodeEscape(0xD800 + (offset >> 10));
      WriteUnicodeEscape(0xDC00 + (offset & 0x3FF));
    } else {
      WriteUnicodeEscape(iCodePoint);
    }
  }

  void WriteUnicodeEscape(char32_t iCodeUnit)
  {
    static constexpr char Digits[] = "0123456789abcdef";
    const char escape[] = {'\\', 'u', Digits[(iCodeUnit >> 12) & 0xF], Digits[(iCodeUnit >> 8) & 0xF],
                           Digits[(iCodeUnit >> 4) & 0xF], Digits[iCodeUnit & 0xF]};
    fText.append(escape, sizeof escape);
  }

  std::string& fText;
  const bool fIndent;
  const bool fEscape;
  int fDepth = 0;
};

}  // namespace

std::string IPersistentStorage::AsJSon(bool iIndent, bool iEscape) const
{
  std::string text;
  TJSonWriter(text, iIndent, iEscape).Write(*this);
  return text;
}

void IPersistentStorage::Save(const std::string& iFilename, bool iOwnerOnly) const
{
  WriteFileAtomically(iFilename, AsJSon(true, true), iOwnerOnly);
}
