#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <optional>

// The model behind one grid of a configuration dialog: one row per entry of a list the dialog
// holds, the texts and edits handed to the dialog through callbacks, and an optional check box
// in one column. The model keeps no data of its own, so it shows whatever the list holds now.
class TElementGridModel final : public QAbstractTableModel {
  Q_OBJECT

public:
  TElementGridModel(QStringList iHeaders, int iRowCount, QObject* iParent = nullptr);

  std::function<QString(int iRow, int iColumn)> GetText;
  std::function<bool(int iRow, int iColumn)> IsEditable;
  std::function<void(int iRow, int iColumn, const QString& iText)> NewText;
  // The column that holds the check boxes; GetChecked gives nothing for a row without one.
  int CheckColumn = -1;
  std::function<std::optional<bool>(int iRow)> GetChecked;
  std::function<void(int iRow, bool iChecked)> SetChecked;
  // Rows drawn in the grey of disabled text, such as entries beyond the count in use.
  std::function<bool(int iRow)> IsGreyed;

  int rowCount(const QModelIndex& iParent = {}) const override;
  int columnCount(const QModelIndex& iParent = {}) const override;
  QVariant data(const QModelIndex& iIndex, int iRole) const override;
  bool setData(const QModelIndex& iIndex, const QVariant& iValue, int iRole) override;
  Qt::ItemFlags flags(const QModelIndex& iIndex) const override;
  QVariant headerData(int iSection, Qt::Orientation iOrientation, int iRole) const override;

  void SetRowCount(int iRowCount);
  // Every cell shows its current text again.
  void Repaint();

private:
  QStringList fHeaders;
  int fRowCount;
};
