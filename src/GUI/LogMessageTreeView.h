#pragma once

#include "Classes/LogMessage.h"
#include "GUI/LogMessageModel.h"

#include <QTreeView>

#include <span>

class QAction;
class QMenu;

// A list of log lines with the columns "Time", "Level", "Origin" and "Message", a bounded number of
// entries (the owner calls Truncate periodically), a "Copy" pop-up command and a search that
// highlights or filters entries. New entries scroll into view only when the view is at its end,
// so an operator reading older entries is not pulled down.
class TLogMessageTreeView : public QTreeView {
  Q_OBJECT

public:
  explicit TLogMessageTreeView(QWidget* iParent = nullptr);

  int MaxEntries() const { return fMaxEntries; }
  void SetMaxEntries(int iMaxEntries) { fMaxEntries = iMaxEntries; }
  bool FilterResults() const { return fFilterResults; }
  const TLogMessageModel& Model() const { return fModel; }

  void AddLog(const TLogMessage& iMessage, bool iAutoScroll);
  // Appends the lines in order, without scrolling.
  void AddLogArray(std::span<const TLogMessage> iMessages);
  // Deletes the oldest entries beyond MaxEntries.
  void Truncate();

  void SetSearchTerms(const QString& iText);
  // When on, only entries that match the search are visible.
  void SetFilterResults(bool iValue);
  // Focuses the next matching entry after the focused one (wrapping), or the first one when none
  // is focused; with no other match the focus stays.
  void SearchNext();

  // Puts the one-line text of every selected entry, each followed by a line break, on the
  // clipboard as its only content.
  void CopySelection() const;

protected:
  void contextMenuEvent(QContextMenuEvent* iEvent) override;

private:
  bool IsAtEnd() const;
  void UpdateRowVisibility(int iFirst, int iLast);
  void ScrollToEndLater();

  TLogMessageModel fModel;
  int fMaxEntries = 1000;
  bool fFilterResults = false;
  bool fScrollToEndPending = false;  // one deferred scroll serves a burst of entries
  QMenu* fPopupMenu = nullptr;
  QAction* fMICopy = nullptr;
};
