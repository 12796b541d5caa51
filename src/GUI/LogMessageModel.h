#pragma once

#include "Classes/LogMessage.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <deque>
#include <span>

// The entries of a log view: a flat list of log lines, oldest first, each with a flag that says
// whether it matches the current search. Columns "Time", "Level", "Origin", "Message"; matching
// entries get the highlight background.
class TLogMessageModel final : public QAbstractTableModel {
  Q_OBJECT

public:
  enum TColumn { colTime, colLevel, colOrigin, colMessage, ColumnCount };

  explicit TLogMessageModel(QObject* iParent = nullptr);

  int rowCount(const QModelIndex& iParent = {}) const override;
  int columnCount(const QModelIndex& iParent = {}) const override;
  QVariant data(const QModelIndex& iIndex, int iRole) const override;
  QVariant headerData(int iSection, Qt::Orientation iOrientation, int iRole) const override;
  // Replaces a column's caption (an owner may name the origin column after what it shows).
  bool setHeaderData(int iSection, Qt::Orientation iOrientation, const QVariant& iValue, int iRole) override;

  void Append(std::span<const TLogMessage> iMessages);
  // Deletes the oldest entries beyond iMaxEntries.
  void Truncate(int iMaxEntries);

  const TLogMessage& Message(int iRow) const { return fEntries[iRow].Message; }
  bool Matches(int iRow) const { return fEntries[iRow].Matches; }

  // Lower-cases the text and splits it at blanks into the search words (none: no search), then
  // recomputes every entry's match flag.
  void SetSearchTerms(const QString& iText);
  bool HasSearchTerms() const { return !fSearchTerms.isEmpty(); }

private:
  struct TEntry {
    TLogMessage Message;
    bool Matches = false;
  };

  // An entry matches when its one-line text, lower-cased, contains every search word.
  bool MatchesSearchTerms(const TLogMessage& iMessage) const;

  std::deque<TEntry> fEntries;
  QStringList fSearchTerms;
  QStringList fCaptions{QStringLiteral("Time"), QStringLiteral("Level"), QStringLiteral("Origin"),
                        QStringLiteral("Message")};
};
