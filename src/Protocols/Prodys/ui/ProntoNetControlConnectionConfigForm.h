#pragma once

#include "Protocols/Prodys/ui/BaseProdysConnectionConfigForm.h"

// The ProntoNet control connection's dialog: the codec's line count under "Codec Properties" on
// the "Settings" page.
class TProntoNetControlConnectionConfigForm final : public TBaseProdysConnectionConfigForm {
  Q_OBJECT

public:
  TProntoNetControlConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                        bool iIsNew);

protected:
  void DoLoad() override;
  // A line count that is not an integer raises "'<text>' is not a valid integer value".
  void DoSave() override;

private:
  QGroupBox* gbCodecProperties = nullptr;
  QLineEdit* edLineCount = nullptr;
};
