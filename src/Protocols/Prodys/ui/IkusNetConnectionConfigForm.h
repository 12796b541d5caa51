#pragma once

#include "Protocols/Prodys/ui/BaseProdysConnectionConfigForm.h"

class QSpinBox;

// The IkusNet connection's dialog: user and password (masked) under "Authentication", and the
// unit's codec and line counts under "Codec Properties" on the "Settings" page. Each count is an
// up-down (udCodecCount, udLineCount) whose edit (edCodecCount, edLineCount) holds its position
// within its range, so a stored 0 shows, and is saved, as 1. A stored password that cannot be
// unprotected shows as an empty field and is kept unless the operator types a new one.
class TIkusNetConnectionConfigForm final : public TBaseProdysConnectionConfigForm {
  Q_OBJECT

public:
  TIkusNetConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                               bool iIsNew);

protected:
  void DoLoad() override;
  void DoSave() override;

private:
  QGroupBox* gbAuthentication = nullptr;
  QLineEdit* edUser = nullptr;
  QLineEdit* edPassword = nullptr;
  QGroupBox* gbCodecProperties = nullptr;
  QSpinBox* udCodecCount = nullptr;
  QSpinBox* udLineCount = nullptr;
};
