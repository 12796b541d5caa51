#pragma once

#include "GUI/BaseConnectionConfigForm.h"

class QPlainTextEdit;

// The XML file output's dialog: the output file, with a button that picks it, and the template
// on the "General" page.
class TXMLOutputConnectionConfigForm final : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TXMLOutputConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                 bool iIsNew);

protected:
  void DoLoad() override;
  void DoSave() override;

private:
  void btnSelectFilenameClick();

  QLineEdit* edFilename = nullptr;
  QPushButton* btnSelectFilename = nullptr;
  QPlainTextEdit* memTemplate = nullptr;
};

void RegisterXMLOutputForms();
