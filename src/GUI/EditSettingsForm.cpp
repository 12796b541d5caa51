#include "GUI/EditSettingsForm.h"

#include "GUI/DialogButtons.h"

#include <QTabWidget>
#include <QVBoxLayout>

TEditSettingsForm::TEditSettingsForm(QWidget* iParent, const TGlobalSettings& iSettings)
    : QDialog(iParent), fSettings(iSettings)
{
  setWindowTitle(QStringLiteral("Settings"));
  resize(453, 566);
  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  const TDialogButtons buttons = AddDialogButtons(*this);
  btnOk = buttons.btnOk;
  btnCancel = buttons.btnCancel;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcMain, 1);
  layout->addWidget(buttons.pnlBottom);
}
