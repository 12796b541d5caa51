#pragma once

#include "GUI/BaseConnectionConfigForm.h"

class QVBoxLayout;

// The dialog base of the Prodys codec types: the poll interval below host and port, and a page
// "Settings" that each type fills through AddToSettingsPage.
class TBaseProdysConnectionConfigForm : public TBaseTCPConnectionConfigForm {
  Q_OBJECT

public:
  TBaseProdysConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                  bool iIsNew);

protected:
  void DoLoad() override;
  // A poll interval that is not an integer raises "'<text>' is not a valid integer value".
  void DoSave() override;

  // Places a group box on the "Settings" page below the ones there already.
  void AddToSettingsPage(QWidget* iGroup);

  QLineEdit* edPollInterval = nullptr;
  QWidget* tsSettings = nullptr;

private:
  QVBoxLayout* fSettingsLayout = nullptr;
};
