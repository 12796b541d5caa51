#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// An in-place editor of a text cell: an editable combo box filled with the given items, showing
// up to 24 items and a list at least 300 pixels wide. Enter ends editing and writes the text into
// the cell; Escape cancels.
class TComboBoxEditLink : public QStyledItemDelegate {
  Q_OBJECT

public:
  // iItemsText: the items, one per line.
  explicit TComboBoxEditLink(const QString& iItemsText, QObject* iParent = nullptr);

  QWidget* createEditor(QWidget* iParent, const QStyleOptionViewItem& iOption, const QModelIndex& iIndex) const override;
  void setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const override;
  void setModelData(QWidget* iEditor, QAbstractItemModel* iModel, const QModelIndex& iIndex) const override;

protected:
  bool eventFilter(QObject* iObject, QEvent* iEvent) override;

  static constexpr int fDropDownWidth = 300;
  QStringList fItems;
};

// The same as a pick-only list: no free text; the item equal to the cell's text is selected
// (none when the text is not an item).
class TComboListBoxEditLink : public TComboBoxEditLink {
  Q_OBJECT

public:
  using TComboBoxEditLink::TComboBoxEditLink;

  QWidget* createEditor(QWidget* iParent, const QStyleOptionViewItem& iOption, const QModelIndex& iIndex) const override;
  void setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const override;
};
