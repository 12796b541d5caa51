#pragma once

#include "GUI/BaseConnectionConfigForm.h"

// The HTTP client connection's dialog: the address and credentials (password and token masked)
// under "HTTP Server", the polling settings and the parse mode under "Options".
class THTTPClientConnectionConfigForm final : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  THTTPClientConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                  bool iIsNew);

protected:
  void DoLoad() override;
  // An interval that is not an integer saves as 5000 ms.
  void DoSave() override;
  // A URL with a user and password that cannot be taken out of it (it cannot be read as an
  // address, so no poll could fetch it) is refused: they would stay in it in clear.
  QString ValidateInput() override;

private:
  QGroupBox* gbServer = nullptr;
  QLineEdit* edURL = nullptr;
  QLineEdit* edAuthUser = nullptr;
  QLineEdit* edAuthPassword = nullptr;
  QLineEdit* edAuthToken = nullptr;
  QGroupBox* gbOptions = nullptr;
  QLineEdit* edPollingInterval = nullptr;
  QCheckBox* cbPollingEnabled = nullptr;
  QComboBox* cbParseMode = nullptr;
};

// Registers the HTTP client connection type's configuration dialog for its configuration class.
void RegisterHTTPClientForms();
