#include "GUI/ElementGridModel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

TElementGridModel::TElementGridModel(QStringList iHeaders, int iRowCount, QObject* iParent)
    : QAbstractTableModel(iParent), fHeaders(std::move(iHeaders)), fRowCount(iRowCount)
{
}

int TElementGridModel::rowCount(const QModelIndex& iParent) const
{
  return iParent.isValid() ? 0 : fRowCount;
}

int TElementGridModel::columnCount(const QModelIndex& iParent) const
{
  return iParent.isValid() ? 0 : static_cast<int>(fHeaders.size());
}

QVariant TElementGridModel::data(const QModelIndex& iIndex, int iRole) const
{
  if (!iIndex.isValid())
    return {};
  if (iRole == Qt::DisplayRole || iRole == Qt::EditRole)
    return GetText ? GetText(iIndex.row(), iIndex.column()) : QString();
  if (iRole == Qt::CheckStateRole && iIndex.column() == CheckColumn && GetChecked)
    if (const std::optional<bool> checked = GetChecked(iIndex.row()))
      return *checked ? Qt::Checked : Qt::Unchecked;
  if (iRole == Qt::ForegroundRole && IsGreyed && IsGreyed(iIndex.row()))
    return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
  return {};
}

bool TElementGridModel::setData(const QModelIndex& iIndex, const QVariant& iValue, int iRole)
{
  if (!iIndex.isValid() || !(flags(iIndex) & (iRole == Qt::CheckStateRole ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable)))
    return false;
  if (iRole == Qt::CheckStateRole && SetChecked)
    SetChecked(iIndex.row(), iValue.toInt() == Qt::Checked);
  else if (iRole == Qt::EditRole && NewText)
    NewText(iIndex.row(), iIndex.column(), iValue.toString());
  else
    return false;
  emit dataChanged(index(iIndex.row(), 0), index(iIndex.row(), columnCount() - 1));
  return true;
}

Qt::ItemFlags TElementGridModel::flags(const QModelIndex& iIndex) const
{
  if (!iIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (IsEditable && IsEditable(iIndex.row(), iIndex.column()))
    flags |= Qt::ItemIsEditable;
  if (iIndex.column() == CheckColumn && GetChecked && GetChecked(iIndex.row()))
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant TElementGridModel::headerData(int iSection, Qt::Orientation iOrientation, int iRole) const
{
  if (iOrientation == Qt::Horizontal && iRole == Qt::DisplayRole && iSection >= 0 && iSection < fHeaders.size())
    return fHeaders[iSection];
  return {};
}

void TElementGridModel::SetRowCount(int iRowCount)
{
  beginResetModel();
  fRowCount = iRowCount;
  endResetModel();
}

void TElementGridModel::Repaint()
{
  if (fRowCount > 0)
    emit dataChanged(index(0, 0), index(fRowCount - 1, columnCount() - 1));
}
