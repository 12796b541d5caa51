#include "GUI/ComboBoxEditLink.h"

#include "GUI/TextLines.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

TComboBoxEditLink::TComboBoxEditLink(const QString& iItemsText, QObject* iParent)
    : QStyledItemDelegate(iParent), fItems(LinesOf(iItemsText))
{
}

QWidget* TComboBoxEditLink::createEditor(QWidget* iParent, const QStyleOptionViewItem& /*iOption*/,
                                         const QModelIndex& /*iIndex*/) const
{
  auto* comboBox = new QComboBox(iParent);
  comboBox->setEditable(true);
  comboBox->setInsertPolicy(QComboBox::NoInsert);
  comboBox->setMaxVisibleItems(24);
  comboBox->addItems(fItems);
  comboBox->view()->setMinimumWidth(fDropDownWidth);
  return comboBox;
}

void TComboBoxEditLink::setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const
{
  static_cast<QComboBox*>(iEditor)->setCurrentText(iIndex.data(Qt::DisplayRole).toString());
}

void TComboBoxEditLink::setModelData(QWidget* iEditor, QAbstractItemModel* iModel, const QModelIndex& iIndex) const
{
  iModel->setData(iIndex, static_cast<QComboBox*>(iEditor)->currentText(), Qt::EditRole);
}

bool TComboBoxEditLink::eventFilter(QObject* iObject, QEvent* iEvent)
{
  auto* comboBox = qobject_cast<QComboBox*>(iObject);
  if (comboBox && iEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(iEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit commitData(comboBox);
      emit closeEditor(comboBox, QAbstractItemDelegate::NoHint);
      return true;
    }
    if (key == Qt::Key_Escape) {
      emit closeEditor(comboBox, QAbstractItemDelegate::RevertModelCache);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(iObject, iEvent);
}

QWidget* TComboListBoxEditLink::createEditor(QWidget* iParent, const QStyleOptionViewItem& iOption,
                                             const QModelIndex& iIndex) const
{
  auto* comboBox = static_cast<QComboBox*>(TComboBoxEditLink::createEditor(iParent, iOption, iIndex));
  comboBox->setEditable(false);
  return comboBox;
}

void TComboListBoxEditLink::setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const
{
  auto* comboBox = static_cast<QComboBox*>(iEditor);
  comboBox->setCurrentIndex(comboBox->findText(iIndex.data(Qt::DisplayRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}
