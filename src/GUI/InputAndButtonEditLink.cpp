#include "GUI/InputAndButtonEditLink.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QToolButton>

TInputAndButtonEditor::TInputAndButtonEditor(QWidget* iParent) : QWidget(iParent)
{
  fEdit = new QLineEdit(this);
  fButton = new QToolButton(this);
  fButton->setText(QStringLiteral("..."));
  fButton->setFixedWidth(21);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fEdit, 1);
  layout->addWidget(fButton);
  setFocusProxy(fEdit);
  setAutoFillBackground(true);
}

QWidget* TInputAndButtonEditLink::createEditor(QWidget* iParent, const QStyleOptionViewItem& iOption,
                                               const QModelIndex& iIndex) const
{
  auto* editor = new TInputAndButtonEditor(iParent);
  editor->fEdit->setFont(iOption.font);
  // Enter and Escape typed in the edit end the edit (see eventFilter).
  editor->fEdit->installEventFilter(const_cast<TInputAndButtonEditLink*>(this));
  connect(editor->fButton, &QToolButton::clicked, this,
          [this, editor, index = QPersistentModelIndex(iIndex)] { ButtonClick(*editor->fEdit, index); });
  return editor;
}

void TInputAndButtonEditLink::setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const
{
  static_cast<TInputAndButtonEditor*>(iEditor)->fEdit->setText(iIndex.data(Qt::DisplayRole).toString());
}

void TInputAndButtonEditLink::setModelData(QWidget* iEditor, QAbstractItemModel* iModel, const QModelIndex& iIndex) const
{
  iModel->setData(iIndex, static_cast<TInputAndButtonEditor*>(iEditor)->fEdit->text(), Qt::EditRole);
}

void TInputAndButtonEditLink::ButtonClick(QLineEdit& /*ioEdit*/, const QModelIndex& /*iIndex*/) const {}

bool TInputAndButtonEditLink::eventFilter(QObject* iObject, QEvent* iEvent)
{
  auto* edit = qobject_cast<QLineEdit*>(iObject);
  if (!edit)
    return QStyledItemDelegate::eventFilter(iObject, iEvent);
  if (iEvent->type() != QEvent::KeyPress && iEvent->type() != QEvent::ShortcutOverride)
    return false;
  const int key = static_cast<QKeyEvent*>(iEvent)->key();
  const bool commit = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!commit && key != Qt::Key_Escape)
    return false;
  // Both keys end the edit here, so neither reaches the dialog's default or cancel button; once the
  // editor is closed, the next Escape does.
  iEvent->accept();
  if (iEvent->type() == QEvent::ShortcutOverride)
    return false;
  QWidget* editor = edit->parentWidget();
  if (commit)
    emit commitData(editor);
  emit closeEditor(editor, commit ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
  return true;
}
