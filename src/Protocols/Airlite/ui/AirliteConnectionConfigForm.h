#pragma once

#include "GUI/BaseConnectionConfigForm.h"

// The dialog of both D&R console families: where the console's controller software listens.
class TAirliteConnectionConfigForm final : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TAirliteConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);

protected:
  void DoLoad() override;
  // An empty or overlong port raises "'<text>' is not a valid integer value".
  void DoSave() override;

private:
  QGroupBox* gbNetwork = nullptr;
  QLineEdit* edHost = nullptr;
  QLineEdit* edSendPort = nullptr;
  QLineEdit* edReceivePort = nullptr;
};

void RegisterAirliteForms();
