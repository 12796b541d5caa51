#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The editor widget of TInputAndButtonEditLink: an edit with a "..." button at its right.
class TInputAndButtonEditor : public QWidget {
  Q_OBJECT

public:
  explicit TInputAndButtonEditor(QWidget* iParent);

  QLineEdit* fEdit = nullptr;
  QToolButton* fButton = nullptr;
};

// An in-place editor of a text cell with a "..." button whose click a subclass handles. Enter
// writes the edit's text into the cell and Escape leaves the cell unchanged, both ending the edit;
// the view also ends it, writing the text, when another cell becomes current.
class TInputAndButtonEditLink : public QStyledItemDelegate {
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* iParent, const QStyleOptionViewItem& iOption, const QModelIndex& iIndex) const override;
  void setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const override;
  void setModelData(QWidget* iEditor, QAbstractItemModel* iModel, const QModelIndex& iIndex) const override;

protected:
  // The "..." button of the editor for iIndex was clicked; the handler may read and change the edit.
  virtual void ButtonClick(QLineEdit& ioEdit, const QModelIndex& iIndex) const;

  bool eventFilter(QObject* iObject, QEvent* iEvent) override;
};
