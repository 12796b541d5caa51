#include "GUI/SelectSingleItemForm.h"

#include "GUI/DialogButtons.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectSingleItemForm::TSelectSingleItemForm(QWidget* iParent) : QDialog(iParent)
{
  setWindowTitle(QStringLiteral("Select Item"));
  resize(328, 376);
  lblDescription = new QLabel(this);
  lblDescription->setObjectName(QStringLiteral("lblDescription"));
  lblDescription->setWordWrap(true);
  lblDescription->setVisible(false);
  lbItems = new QListWidget(this);
  lbItems->setObjectName(QStringLiteral("lbItems"));
  const TDialogButtons buttons = AddDialogButtons(*this);
  btnOk = buttons.btnOk;
  btnCancel = buttons.btnCancel;
  btnOk->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblDescription);
  layout->addWidget(lbItems, 1);
  layout->addWidget(buttons.pnlBottom);

  // The current row follows clicks and keyboard moves alike.
  connect(lbItems, &QListWidget::itemSelectionChanged, this, &TSelectSingleItemForm::lbItemsClick);
  connect(lbItems, &QListWidget::itemDoubleClicked, this, &TSelectSingleItemForm::lbItemsDblClick);
}

void TSelectSingleItemForm::SetItems(const QStringList& iItems)
{
  lbItems->clear();
  lbItems->addItems(iItems);
  lbItemsClick();
}

void TSelectSingleItemForm::SetItemIndex(int iIndex)
{
  if (iIndex >= 0 && iIndex < lbItems->count())
    lbItems->setCurrentRow(iIndex, QItemSelectionModel::ClearAndSelect);
  else
    lbItems->clearSelection();
  lbItemsClick();
}

int TSelectSingleItemForm::GetItemIndex() const
{
  const QList<QListWidgetItem*> selected = lbItems->selectedItems();
  return selected.isEmpty() ? -1 : lbItems->row(selected.first());
}

void TSelectSingleItemForm::SetDescription(const QString& iText)
{
  lblDescription->setText(iText);
  lblDescription->setVisible(!iText.isEmpty());
}

void TSelectSingleItemForm::lbItemsClick() { btnOk->setEnabled(GetItemIndex() >= 0); }

void TSelectSingleItemForm::lbItemsDblClick()
{
  if (GetItemIndex() >= 0)
    accept();
}

namespace {

bool ShowSelectSingleItemFrom(const QString& iCaption, const QStringList& iItems, int iStartIndex, int& oIndex,
                              const QString& iDescription)
{
  TSelectSingleItemForm form;
  form.setWindowTitle(iCaption);
  form.SetDescription(iDescription);
  form.SetItems(iItems);
  form.SetItemIndex(iStartIndex);
  if (form.exec() != QDialog::Accepted)
    return false;
  oIndex = form.GetItemIndex();
  return true;
}

}  // namespace

bool ShowSelectSingleItem(const QString& iCaption, const QStringList& iItems, int& oIndex, const QString& iDescription)
{
  return ShowSelectSingleItemFrom(iCaption, iItems, -1, oIndex, iDescription);
}

bool ShowSelectSingleItemWithDefault(const QString& iCaption, const QStringList& iItems, int& ioIndex,
                                     const QString& iDescription)
{
  return ShowSelectSingleItemFrom(iCaption, iItems, ioIndex, ioIndex, iDescription);
}
