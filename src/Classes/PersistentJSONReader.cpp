// JSON text into values: ParsePersistentJSON, LoadPersistentFromStream, LoadPersistentFromFile.
//
// nlohmann-json parses (RFC 8259: quoted names, no comments, no bare words besides true, false
// and null) and hands each token to the model builder below, which builds the values directly.
// Parsing stops at the end of the first complete value; what follows is not looked at. Of two
// members with the same name the last one wins. Nesting deeper than MaxDepth is refused like any
// other malformed text, so a hostile document can neither exhaust the stack nor the memory. A number
// beyond the range of a double reads as the largest finite one of its sign, and a lone surrogate
// escape as U+FFFD (JSONTextRepair.h).

#include "Classes/JSONTextRepair.h"
#include "Classes/PersistentStorage.h"
#include "Classes/ReadFile.h"
#include "Classes/TextEncoding.h"

#include <nlohmann/json.hpp>

#include <istream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr size_t MaxDepth = 512;

// The SAX consumer: every callback returns whether parsing goes on.
class TModelBuilder {
public:
  using json = nlohmann::json;

  bool null() { return Put(std::make_shared<TPersistentNull>()); }
  bool boolean(bool iValue) { return Put(std::make_shared<TPersistentBoolean>(iValue)); }
  bool number_integer(json::number_integer_t iValue) { return PutNumber(static_cast<double>(iValue)); }
  bool number_unsigned(json::number_unsigned_t iValue) { return PutNumber(static_cast<double>(iValue)); }
  bool number_float(json::number_float_t iValue, const json::string_t&) { return PutNumber(iValue); }
  bool string(json::string_t& iValue) { return Put(std::make_shared<TPersistentString>(std::move(iValue))); }
  bool binary(json::binary_t&) { return false; }  // JSON text has no binary values

  bool start_object(size_t)
  {
    auto object = std::make_shared<TPersistentObject>();
    TPersistentObject* raw = object.get();
    return Put(std::move(object)) && Push({nullptr, raw, {}});
  }
  bool key(json::string_t& iName)
  {
    fStack.back().key.assign(iName);
    return true;
  }
  bool end_object() { return Pop(); }

  bool start_array(size_t)
  {
    auto array = std::make_shared<TPersistentArray>();
    TPersistentArray* raw = array.get();
    return Put(std::move(array)) && Push({raw, nullptr, {}});
  }
  bool end_array() { return Pop(); }

  bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  IPersistentStoragePtr TakeRoot() { return std::move(fRoot); }

private:
  // An open container; exactly one of the pointers is set. The container itself is owned by its
  // parent (or by fRoot).
  struct Frame {
    TPersistentArray* array;
    TPersistentObject* object;
    std::string key;  // the name of the object member whose value comes next
  };

  bool PutNumber(double iValue) { return Put(std::make_shared<TPersistentNumber>(iValue)); }

  bool Put(IPersistentStoragePtr iValue)
  {
    if (fStack.empty()) {
      fRoot = std::move(iValue);
      return true;
    }
    Frame& top = fStack.back();
    if (top.array)
      top.array->Add(std::move(iValue));
    else
      top.object->Put(std::move(top.key), std::move(iValue));
    return true;
  }

  bool Push(Frame&& iFrame)
  {
    if (fStack.size() >= MaxDepth)
      return false;
    fStack.push_back(std::move(iFrame));
    return true;
  }

  bool Pop()
  {
    fStack.pop_back();
    return true;
  }

  std::vector<Frame> fStack;
  IPersistentStoragePtr fRoot;
};

IPersistentStoragePtr ParseStrictly(std::string_view iText)
{
  TModelBuilder builder;
  const bool parsed = nlohmann::json::sax_parse(iText.data(), iText.data() + iText.size(), &builder,
                                                nlohmann::json::input_format_t::json, /*strict=*/false);
  return parsed ? builder.TakeRoot() : nullptr;
}

// The value of the first complete JSON value in iText, or an empty reference. A text the parser
// refuses is read once more with the numbers and escapes it cannot take mended; the mending pass
// costs nothing for the texts it reads at once.
IPersistentStoragePtr Parse(std::string_view iText)
{
  if (auto value = ParseStrictly(iText))
    return value;
  const std::optional<std::string> repaired = RepairJSONText(iText);
  return repaired ? ParseStrictly(*repaired) : nullptr;
}

IPersistentStoragePtr ParseFileText(std::string_view iBytes)
{
  auto value = Parse(DecodeFileText(iBytes));
  if (!value)
    throw std::runtime_error("Not a valid JSON value");
  return value;
}

}  // namespace

IPersistentStoragePtr ParsePersistentJSON(std::string_view iText)
{
  auto value = Parse(iText);
  if (!value)
    throw std::runtime_error("Not a valid JSON object");
  return value;
}

IPersistentStoragePtr LoadPersistentFromStream(std::istream& iStream)
{
  iStream.clear();
  iStream.seekg(0);
  const std::string bytes{std::istreambuf_iterator<char>(iStream), std::istreambuf_iterator<char>()};
  return ParseFileText(bytes);
}

IPersistentStoragePtr LoadPersistentFromFile(const std::string& iFilename)
{
  return ParseFileText(ReadWholeFile(iFilename));
}
