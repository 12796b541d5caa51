#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// "Select Item": a list from which the operator picks one text. OK is possible only with a
// selection; a double-click on an item picks it.
class TSelectSingleItemForm : public QDialog {
  Q_OBJECT

public:
  explicit TSelectSingleItemForm(QWidget* iParent = nullptr);

  void SetItems(const QStringList& iItems);
  // Selects an item (-1 or an index outside the list: none) and enables OK exactly with a selection.
  void SetItemIndex(int iIndex);
  int GetItemIndex() const;
  // The label above the list, visible only with a text.
  void SetDescription(const QString& iText);

private:
  void lbItemsClick();
  void lbItemsDblClick();

  QLabel* lblDescription = nullptr;
  QListWidget* lbItems = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

// Shows the dialog modally; true and the picked index on OK.
bool ShowSelectSingleItem(const QString& iCaption, const QStringList& iItems, int& oIndex, const QString& iDescription);
// As ShowSelectSingleItem, with ioIndex selected first; ioIndex changes only on OK.
bool ShowSelectSingleItemWithDefault(const QString& iCaption, const QStringList& iItems, int& ioIndex,
                                     const QString& iDescription);
