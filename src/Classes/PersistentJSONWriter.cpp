// The JSON text of a value: AsJSon and Save.

#include "Classes/AtomicFile.h"
#include "Classes/FloatFormat.h"
#include "Classes/PersistentStorage.h"
#include "Classes/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// The largest magnitude whose 15-digit text still reads back as a finite number: above it the
// text rounds up past the largest double ("1.79769313486232E308") and would not parse again.
constexpr double LargestWritableMagnitude = 1.79769313486231e308;

// Collects text in blocks and joins them once at the end: a document of several megabytes costs
// one allocation of its final size instead of a chain of doubling copies, and the many short
// appends are plain copies into the current block. Blocks grow from 256 bytes to 64 KiB, so a
// one-line text stays small.
class TTextBlocks {
public:
  void Append(char iChar)
  {
    if (fPos == fEnd)
      NewBlock(1);
    *fPos++ = iChar;
  }
  void Append(std::string_view iText)
  {
    if (iText.size() > static_cast<size_t>(fEnd - fPos))
      NewBlock(iText.size());
    std::memcpy(fPos, iText.data(), iText.size());
    fPos += iText.size();
  }
  void Append(size_t iCount, char iChar)
  {
    if (iCount > static_cast<size_t>(fEnd - fPos))
      NewBlock(iCount);
    std::memset(fPos, iChar, iCount);
    fPos += iCount;
  }

  std::string Join()
  {
    CloseBlock();
    size_t size = 0;
    for (const auto& block : fBlocks)
      size += block.used;
    std::string text;
    text.reserve(size);
    for (const auto& block : fBlocks)
      text.append(block.data.get(), block.used);
    return text;
  }

private:
  struct Block {
    std::unique_ptr<char[]> data;
    size_t used;
  };

  void CloseBlock()
  {
    if (!fBlocks.empty())
      fBlocks.back().used = static_cast<size_t>(fPos - fBlocks.back().data.get());
  }

  void NewBlock(size_t iAtLeast)
  {
    CloseBlock();
    fNextSize = std::min<size_t>(2 * fNextSize, 64 * 1024);
    const size_t size = std::max(fNextSize, iAtLeast);
    fBlocks.push_back({std::make_unique_for_overwrite<char[]>(size), 0});
    fPos = fBlocks.back().data.get();
    fEnd = fPos + size;
  }

  std::vector<Block> fBlocks;
  char* fPos = nullptr;
  char* fEnd = nullptr;
  size_t fNextSize = 128;
};

class TJSonWriter {
public:
  TJSonWriter(bool iIndent, bool iEscape) : fIndent(iIndent), fEscape(iEscape) {}

  std::string TakeText() { return fText.Join(); }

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
        fText.Append(static_cast<const TPersistentBoolean&>(iValue).GetValue() ? "true" : "false");
        break;
      case TPersistentType::ptArray:
        WriteArray(static_cast<const TPersistentArray&>(iValue));
        break;
      case TPersistentType::ptObject:
        WriteObject(static_cast<const TPersistentObject&>(iValue));
        break;
      case TPersistentType::ptNull:
      case TPersistentType::ptDateTime:
        fText.Append("null");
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
      fText.Append(fIndent ? ": " : ":");
      Write(*iMember.second);
    });
  }

  // An empty container stays on one line: {} and [].
  template <class Items, class WriteItem>
  void WriteContainer(char iOpen, char iClose, const Items& iItems, WriteItem&& iWriteItem)
  {
    fText.Append(iOpen);
    if (!iItems.empty()) {
      ++fDepth;
      for (auto it = iItems.begin(); it != iItems.end();) {
        const auto& item = *it++;
        NewLine();
        iWriteItem(item);
        if (it != iItems.end())
          fText.Append(',');
      }
      --fDepth;
      NewLine();
    }
    fText.Append(iClose);
  }

  void NewLine()
  {
    if (fIndent) {
      fText.Append("\r\n");
      fText.Append(2 * static_cast<size_t>(fDepth), ' ');
    }
  }

  void WriteNumber(double iValue)
  {
    if (!std::isfinite(iValue)) {
      fText.Append("null");  // JSON has no text for NaN and the infinities
      return;
    }
    if (std::abs(iValue) > LargestWritableMagnitude)
      iValue = std::copysign(LargestWritableMagnitude, iValue);
    char buffer[FormatFloatBufferSize];
    fText.Append(std::string_view(buffer, FormatFloatTo(buffer, iValue) - buffer));
  }

  void WriteString(std::string_view iText)
  {
    fText.Append('"');
    size_t runStart = 0;
    size_t pos = 0;
    while (pos < iText.size()) {
      const auto byte = static_cast<unsigned char>(iText[pos]);
      const bool plain = byte != '"' && byte != '\\' && (fEscape ? byte >= 0x20 && byte < 0x80 : byte != 0);
      if (plain) {
        ++pos;
        continue;
      }
      fText.Append(iText.substr(runStart, pos - runStart));
      if (byte == '"' || byte == '\\') {
        fText.Append('\\');
        fText.Append(static_cast<char>(byte));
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
    fText.Append(iText.substr(runStart, pos - runStart));
    fText.Append('"');
  }

  void WriteControl(unsigned char iByte)
  {
    switch (iByte) {
      case '\b': fText.Append("\\b"); break;
      case '\t': fText.Append("\\t"); break;
      case '\n': fText.Append("\\n"); break;
      case '\f': fText.Append("\\f"); break;
      case '\r': fText.Append("\\r"); break;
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
    fText.Append(std::string_view(escape, sizeof escape));
  }

  TTextBlocks fText;
  const bool fIndent;
  const bool fEscape;
  int fDepth = 0;
};

}  // namespace

std::string IPersistentStorage::AsJSon(bool iIndent, bool iEscape) const
{
  TJSonWriter writer(iIndent, iEscape);
  writer.Write(*this);
  return writer.TakeText();
}

void IPersistentStorage::Save(const std::string& iFilename, bool iOwnerOnly) const
{
  WriteFileAtomically(iFilename, AsJSon(true, true), iOwnerOnly);
}
