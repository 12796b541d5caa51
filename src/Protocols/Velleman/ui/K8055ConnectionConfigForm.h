#pragma once

#include "GUI/BaseConnectionConfigForm.h"

// The K8055 dialog: the board's card address and the poll interval.
class TK8055ConnectionConfigForm final : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TK8055ConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);

protected:
  void DoLoad() override;
  // An empty edit raises "'' is not a valid integer value" and changes nothing.
  void DoSave() override;
  // Refuses a card address outside 0..3 and a poll interval of 0.
  QString ValidateInput() override;

private:
  QGroupBox* gbK8055 = nullptr;
  QLineEdit* edCardAddress = nullptr;
  QLineEdit* edPollInterval = nullptr;
};

void RegisterK8055Forms();
