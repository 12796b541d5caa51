#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Classes/SimpleXMLInterface.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An XML file written from a template: every "$Name" in the template is a variable, and every set
// request stores one variable's value and writes the whole file anew with each variable replaced
// by its value (a variable never set by empty text).
class TXMLOutputConnectionConfigData final : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "XMLOutput";
  static constexpr std::string_view ClassCategoryAttribute = "Internal";
  static constexpr std::string_view ClassDescriptionAttribute = "XML File Output";

  TXMLOutputConnectionConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TXMLOutputConnectionConfigData>()) {}

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

  std::string Filename;  // the output file
  std::string Template;  // the XML template, as multi-line text

protected:
  // One write-only String parameter per variable, sorted; names that differ only in letter case
  // count as one, the first met in the template kept.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};

// The names of the variables of a template in the order they occur, repeated names included: each
// "$" followed by a run of ASCII letters and digits ("$Title2" is the variable Title2; a "$" with
// neither after it is plain text).
std::vector<std::string> FindTemplateVariables(std::string_view iTemplate);

class TXMLOutputConnection final : public TBaseParameterConnection {
public:
  // Fails with "Error parsing XML template: ..." or "Filename is empty", which prevents the start.
  TXMLOutputConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TXMLOutputConnection() override;

protected:
  // Every path, a variable of the template or not, is stored and the file written.
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

private:
  // "$" + a variable's name and the value that replaces it.
  using TReplacements = std::vector<std::pair<std::string, std::string_view>>;

  // Stores the value (an empty one removes it) and writes the file; a file that cannot be written
  // fails the request, and the value stays stored for the next write.
  void SetVariable(const std::string& iName, const std::string& iValue);
  static void ReplaceVariablesInElement(ISXMLNode& ioElement, const TReplacements& iReplacements);
  static std::string ReplaceVariables(std::string_view iText, const TReplacements& iReplacements);

  TXMLOutputConnectionConfigData& fXMLConfigData;
  // The variables in the order of their first occurrence in the template.
  const std::vector<std::string> fVariables;
  // The values set, by lower-case name: lookups ignore letter case. The lock covers the whole
  // store-replace-write sequence.
  std::mutex fValuesLock;
  std::map<std::string, std::string> fValues;
};
