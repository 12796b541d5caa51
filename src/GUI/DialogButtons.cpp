#include "GUI/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

TDialogButtons AddDialogButtons(QDialog& ioDialog)
{
  TDialogButtons buttons;
  buttons.pnlBottom = new QWidget(&ioDialog);
  buttons.pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  buttons.btnOk = new QPushButton(QStringLiteral("OK"), buttons.pnlBottom);
  buttons.btnOk->setObjectName(QStringLiteral("btnOk"));
  buttons.btnOk->setDefault(true);
  buttons.btnCancel = new QPushButton(QStringLiteral("Cancel"), buttons.pnlBottom);
  buttons.btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons.btnCancel->setAutoDefault(false);
  auto* layout = new QHBoxLayout(buttons.pnlBottom);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  layout->addWidget(buttons.btnOk);
  layout->addWidget(buttons.btnCancel);
  QObject::connect(buttons.btnOk, &QPushButton::clicked, &ioDialog, &QDialog::accept);
  QObject::connect(buttons.btnCancel, &QPushButton::clicked, &ioDialog, &QDialog::reject);
  return buttons;
}
