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
  for (std::string& name : FindTemplateVariables(Template))
    names.try_emplace(LowerCase(name), std::move(name));
  for (const auto& [key, name] : names)
    iCallback({name, name, "", TParameterValueDefinition::NewString(), TParameterFlags{TParameterFlag::tsCanWrite}});
}

std::vector<std::string> FindTemplateVariables(std::string_view iTemplate)
{
  static const TRegex variable(R"(\$([a-zA-Z0-9]+))");
  std::vector<std::string> names;
  for (const TRegexMatch& match : variable.Matches(iTemplate))
    names.emplace_back(match.Group(1));
  return names;
}

namespace {

ISXMLDocumentPtr ParseTemplate(const std::string& iTemplate)
{
  try {
    return NewSXMLDocumentFromXML(iTemplate);
  } catch (const ESXMLError& e) {
    throw EConnectionError(Format("Error parsing XML template: %s", e.what()));
  }
}

void ReplaceAll(std::string& ioText, std::string_view iFrom, std::string_view iTo)
{
  for (size_t pos = ioText.find(iFrom); pos != std::string::npos; pos = ioText.find(iFrom, pos + iTo.size()))
    ioText.replace(pos, iFrom.size(), iTo);
}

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

  TReplacements replacements;
  for (const std::string& name : fVariables) {
    const auto value = fValues.find(LowerCase(name));
    replacements.emplace_back("$" + name, value == fValues.end() ? std::string_view() : std::string_view(value->second));
  }
  const ISXMLDocumentPtr document = ParseTemplate(fXMLConfigData.Template);
  ReplaceVariablesInElement(*document->GetDocumentElement(), replacements);
  document->SaveToFile(fXMLConfigData.Filename, true);
}

// Plain text replacement in the template's order of variables, "$" + name matched exactly, so that
// "$TitleLong" meets "$Title" first when $Title occurs first in the template. A value is inserted
// as text: a "$Name" inside it is not replaced again.
void TXMLOutputConnection::ReplaceVariablesInElement(ISXMLNode& ioElement, const TReplacements& iReplacements)
{
  auto replaced = [&](std::string iText) {
    if (iText.find('$') != std::string::npos)
      for (const auto& [variable, value] : iReplacements)
        ReplaceAll(iText, variable, value);
    return iText;
  };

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
  while (children->MoveNext())
    ReplaceVariablesInElement(*children->GetCurrent(), iReplacements);
}
