#pragma once

#include "Classes/ProtectedCredential.h"
#include "Protocols/Prodys/BaseProdysConnection.h"

#include <string>
#include <string_view>
#include <vector>

// A unit holds one or two codecs of up to ten lines each.
constexpr int IkusNetMaxCodecCount = 2;
constexpr int IkusNetMaxLineCount = 10;

class TIkusNetConnectionConfigData final : public TBaseProdysConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "IkusNet";
  static constexpr std::string_view ClassDescriptionAttribute = "Quantum/IkusNet";
  static constexpr int DefaultCodecCount = 2;  // when a stored configuration lacks it
  static constexpr int DefaultLineCount = 1;

  TIkusNetConnectionConfigData() : TBaseProdysConnectionConfigData(GetClassConfig<TIkusNetConnectionConfigData>()) {}

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;
  std::vector<std::string_view> CredentialKeys() const override { return {"Password"}; }

  // Kept for the operator; no exchange sends them.
  std::string User;
  TProtectedCredential Password;
  // Used within 1..IkusNetMaxCodecCount and 1..IkusNetMaxLineCount; a new connection holds 0.
  int CodecCount = 0;
  int LineCount = 0;

protected:
  // Per codec the seven codec parameters, then five per line.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};

// The counts a connection uses: within 1..2 codecs and 1..10 lines.
int IkusNetCodecCount(int iCodecCount);
int IkusNetLineCount(int iLineCount);
