/*
 * Finds the variables in an XML template and writes the filled-in document to a file. The
 * constructor checks the template and file name and fixes the list of variables. Each set request
 * then goes from DoSetParameter to SetVariable, which updates the stored values, parses the
 * template afresh, replaces the variables in its nodes and saves the result. One lock covers that
 * whole sequence, so concurrent requests write one after the other.
 */
#include "Protocols/XMLOutput/XMLOutputConnection.h"

#include "Classes/Format.h"
#include "Classes/Regex.h"
#include "Classes/Tools.h"

#include <algorithm>

IPersistentObjectPtr TXMLOutputConnectionConfigData::GetConfig() const
{
  auto config = TBaseParameterConnectionConfigData::GetConfig();
  config->SetString("Filename", Filename);
  config->SetString("Template", Template);
  return config;
}

void TXMLOutputConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseParameterConnectionConfigData::SetConfig(iConfig);
  Filename = iConfig->FindString("Filename", "");
  Template = iConfig->FindString("Template", "");
}

void TXMLOutputConnectionConfigData::DoEnumerateParameters(const TParameterCallback& iCallback) const
{
  std::map<std::string, std::string> names;  // by lower-case name
  // try_emplace moves the name only when it inserts, so the first spelling stays: "$Title $title"
  // yields one parameter, Title.
  for (std::string& name : FindTemplateVariables(Template))
    names.try_emplace(LowerCase(name), std::move(name));
  for (const auto& [key, name] : names)
    iCallback({name, name, "", TParameterValueDefinition::NewString(), TParameterFlags{TParameterFlag::tsCanWrite}});
}

std::vector<std::string> FindTemplateVariables(std::string_view iTemplate)
{
  // Group 1 leaves out the "$": "$Title-$2x$$" gives Title and 2x, and the last two dollar signs
  // match nothing.
  static const TRegex variable(R"(\$([a-zA-Z0-9]+))");
  std::vector<std::string> names;
  for (const TRegexMatch& match : variable.Matches(iTemplate))
    names.emplace_back(match.Group(1));
  return names;
}

namespace {

ISXMLDocumentPtr ParseTemplate(const std::string& iTemplate)
{
  // Turns the parser's exception into the connection's own error type, for the check in the
  // constructor as well as for each write.
  try {
    return NewSXMLDocumentFromXML(iTemplate);
  } catch (const ESXMLError& e) {
    throw EConnectionError(Format("Error parsing XML template: %s", e.what()));
  }
}

// Compares with letter case, unlike the parameter list: $Title and $title are both kept, because
// ReplaceVariables matches the exact text of each.
std::vector<std::string> FirstOccurrences(std::vector<std::string> iNames)
{
  std::vector<std::string> distinct;
  for (std::string& name : iNames)
    if (std::find(distinct.begin(), distinct.end(), name) == distinct.end())
      distinct.push_back(std::move(name));
  return distinct;
}

}  // namespace

TXMLOutputConnection::TXMLOutputConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseParameterConnection(iContext, iConfigData),
    fXMLConfigData(dynamic_cast<TXMLOutputConnectionConfigData&>(iConfigData)),
    fVariables(FirstOccurrences(FindTemplateVariables(fXMLConfigData.Template)))
{
  // The document is dropped; parsing only makes a malformed template fail at construction instead
  // of at the first set request.
  ParseTemplate(fXMLConfigData.Template);
  if (fXMLConfigData.Filename.empty())
    throw EConnectionError("Filename is empty");
}

TXMLOutputConnection::~TXMLOutputConnection()
{
  Stop();
}

void TXMLOutputConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  // When this throws, the two flags below are left as they were.
  SetVariable(ioInfo.Parameter, ioInfo.Value.ToString());
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}

void TXMLOutputConnection::SetVariable(const std::string& iName, const std::string& iValue)
{
  std::lock_guard guard(fValuesLock);
  if (iValue.empty())
    fValues.erase(LowerCase(iName));
  else
    fValues.insert_or_assign(LowerCase(iName), iValue);

  // The pairs hold views into the strings of fValues. They stay valid because the lock is held and
  // the map is not changed again before the file is saved.
  TReplacements replacements;
  for (const std::string& name : fVariables) {
    const auto value = fValues.find(LowerCase(name));
    replacements.emplace_back("$" + name, value == fValues.end() ? std::string_view() : std::string_view(value->second));
  }
  // Parsed again for each write, because the replacement alters the document and its "$Name" marks
  // would be gone the next time. Values go into parsed nodes, so a value holding markup adds no
  // elements.
  const ISXMLDocumentPtr document = ParseTemplate(fXMLConfigData.Template);
  ReplaceVariablesInElement(*document->GetDocumentElement(), replacements);
  document->SaveToFile(fXMLConfigData.Filename, true);
}

// Plain text replacement, "$" + name matched exactly and letter case significant. Where several
// variables start at one "$", the first in the template's order wins, so that "$TitleLong" meets
// "$Title" first when $Title occurs first in the template, as replacing one variable after the
// other would have it. One pass: a value is inserted as text, and a "$Name" inside it stays.
std::string TXMLOutputConnection::ReplaceVariables(std::string_view iText, const TReplacements& iReplacements)
{
  std::string result;
  // Index of the first character not yet copied. With Title set to "News", "A $Title!" finds the
  // dollar at 2, copies "A ", appends "News", moves on to 2 + 6 = 8 and ends with "!".
  size_t done = 0;
  for (size_t dollar = iText.find('$'); dollar != std::string_view::npos; dollar = iText.find('$', done)) {
    result.append(iText.substr(done, dollar - done));
    const auto match = std::find_if(iReplacements.begin(), iReplacements.end(),
                                    [&](const auto& iReplacement) { return iText.substr(dollar).starts_with(iReplacement.first); });
    if (match == iReplacements.end()) {
      result += '$';
      // Steps past the lone "$" only, so the text after it is still searched and the loop moves
      // forward.
      done = dollar + 1;
    } else {
      result += match->second;
      done = dollar + match->first.size();
    }
  }
  result.append(iText.substr(done));
  return result;
}

void TXMLOutputConnection::ReplaceVariablesInElement(ISXMLNode& ioElement, const TReplacements& iReplacements)
{
  auto replaced = [&](const std::string& iText) { return ReplaceVariables(iText, iReplacements); };

  // Collected into a list of its own first, so that setting attributes does not disturb the loop
  // over them.
  TSXMLAttributeList attributes;
  ioElement.GetAttributes(attributes);
  for (const auto& [name, value] : attributes)
    ioElement.SetAttribute(name, replaced(value));

  if (ioElement.IsTextElement()) {
    ioElement.SetNodeText(replaced(ioElement.GetNodeText()));
    return;
  }
  // Text beside child elements is left as it stands.
  const ISXMLNodeListEnumeratorPtr children = ioElement.GetChildNodes()->GetEnumerator();
  // Goes down one call per nesting level; element and attribute names are not replaced.
  while (children->MoveNext())
    ReplaceVariablesInElement(*children->GetCurrent(), iReplacements);
}
