#pragma once

#include "GUI/BaseConnectionConfigForm.h"

class QComboBox;
class QGroupBox;
class QPlainTextEdit;

// The Ember+ consumer connection's dialog: how matrices are offered, on the "General" page, and
// the "Filter" page with one identifier path per line.
class TEmberPlusConsumerConnectionConfigForm final : public TBaseTCPConnectionConfigForm {
  Q_OBJECT

public:
  TEmberPlusConsumerConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                         bool iIsNew);

protected:
  void DoLoad() override;
  // Every line of the memo becomes a filter, empty ones included (an empty filter selects all).
  void DoSave() override;

private:
  QGroupBox* gbEmberPlusOptions = nullptr;
  QComboBox* cbMatrixSupport = nullptr;
  QWidget* tsParameterFilter = nullptr;
  QGroupBox* gbParameterFilter = nullptr;
  QPlainTextEdit* memParameterFilter = nullptr;
};
