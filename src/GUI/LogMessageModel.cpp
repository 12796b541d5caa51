#include "GUI/LogMessageModel.h"

#include "GUI/QtText.h"
#include "Classes/LogLevel.h"

#include <QColor>

namespace {


}  // namespace

TLogMessageModel::TLogMessageModel(QObject* iParent) : QAbstractTableModel(iParent) {}

int TLogMessageModel::rowCount(const QModelIndex& iParent) const
{
  return iParent.isValid() ? 0 : int(fEntries.size());
}

int TLogMessageModel::columnCount(const QModelIndex& iParent) const { return iParent.isValid() ? 0 : ColumnCount; }

QVariant TLogMessageModel::data(const QModelIndex& iIndex, int iRole) const
{
  if (!checkIndex(iIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const TEntry& entry = fEntries[size_t(iIndex.row())];
  switch (iRole) {
    case Qt::DisplayRole:
      switch (iIndex.column()) {
        case colTime: return ToQString(DateTimeToLocaleText(entry.Message.Timestamp));
        case colLevel: return ToQString(TEnum<TLogLevel>::ToCaption(entry.Message.Level));
        case colOrigin: return ToQString(entry.Message.Origin);
        case colMessage: return ToQString(entry.Message.Text);
        default: return {};
      }
    case Qt::BackgroundRole:
      if (entry.Matches)
        return QColor(241, 196, 15);
      return {};
    default: return {};
  }
}

QVariant TLogMessageModel::headerData(int iSection, Qt::Orientation iOrientation, int iRole) const
{
  if (iOrientation != Qt::Horizontal || iRole != Qt::DisplayRole || iSection < 0 || iSection >= ColumnCount)
    return {};
  return fCaptions[iSection];
}

bool TLogMessageModel::setHeaderData(int iSection, Qt::Orientation iOrientation, const QVariant& iValue, int iRole)
{
  // A caption is set under the edit role (Qt's default for this call) or the display role.
  const bool captionRole = iRole == Qt::EditRole || iRole == Qt::DisplayRole;
  if (iOrientation != Qt::Horizontal || !captionRole || iSection < 0 || iSection >= ColumnCount)
    return false;
  fCaptions[iSection] = iValue.toString();
  emit headerDataChanged(iOrientation, iSection, iSection);
  return true;
}

void TLogMessageModel::Append(std::span<const TLogMessage> iMessages)
{
  if (iMessages.empty())
    return;
  const int first = int(fEntries.size());
  beginInsertRows({}, first, first + int(iMessages.size()) - 1);
  for (const TLogMessage& message : iMessages)
    fEntries.push_back({message, MatchesSearchTerms(message)});
  endInsertRows();
}

void TLogMessageModel::Truncate(int iMaxEntries)
{
  const int excess = int(fEntries.size()) - std::max(iMaxEntries, 0);
  if (excess <= 0)
    return;
  beginRemoveRows({}, 0, excess - 1);
  fEntries.erase(fEntries.begin(), fEntries.begin() + excess);
  endRemoveRows();
}

void TLogMessageModel::SetSearchTerms(const QString& iText)
{
  fSearchTerms = iText.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (TEntry& entry : fEntries)
    entry.Matches = MatchesSearchTerms(entry.Message);
  if (!fEntries.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

bool TLogMessageModel::MatchesSearchTerms(const TLogMessage& iMessage) const
{
  if (fSearchTerms.isEmpty())
    return false;
  const QString line = ToQString(iMessage.ToString()).toLower();
  for (const QString& term : fSearchTerms)
    if (!line.contains(term))
      return false;
  return true;
}
