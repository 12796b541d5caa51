#pragma once

#include "Classes/GlobalTypes.h"
#include "Classes/ParameterCache.h"
#include "Classes/TextMap.h"
#include "GUI/BaseConnectionStatusForm.h"

#include <QAbstractItemModel>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TParameterNodeType : uint8_t { ntParameter, ntPrefix };

// The record of every node of a status window's parameter tree.
struct TParameterNodeData {
  TParameterNodeType NodeType = TParameterNodeType::ntParameter;
  TParameterInfo ParameterInfo;    // parameter nodes
  std::string ParameterShortName;  // the path after its last "/" (the whole path when it has none)
  TParameterState State;
  // Filled when the value is first shown after a change, so each change is formatted once.
  mutable bool CacheValid = false;   // CacheCaption is up to date
  mutable std::string CacheCaption;  // the value's display text
  std::string Prefix;        // folder nodes: the last segment of the prefix they stand for
};

// The parameters of one connection with their states, laid out as a list or as folders by path.
// Changes of a node's record are only noted; Refresh, which the window calls on every tick of its
// timer, sorts when something changed that the sort column depends on and repaints the rows that
// changed. So a flood of state changes costs one sort and one repaint of each changed row per tick.
class TParameterTreeModel final : public QAbstractItemModel {
  Q_OBJECT

public:
  enum TColumn { colParameter, colDescription, colValue, colUpdated, ColumnCount };

  explicit TParameterTreeModel(QObject* iParent = nullptr);
  ~TParameterTreeModel() override;

  QModelIndex index(int iRow, int iColumn, const QModelIndex& iParent = {}) const override;
  QModelIndex parent(const QModelIndex& iIndex) const override;
  int rowCount(const QModelIndex& iParent = {}) const override;
  int columnCount(const QModelIndex& iParent = {}) const override;
  QVariant data(const QModelIndex& iIndex, int iRole) const override;
  QVariant headerData(int iSection, Qt::Orientation iOrientation, int iRole) const override;
  // Sorts the whole tree at once (a click on the header) and remembers column and order.
  void sort(int iColumn, Qt::SortOrder iOrder) override;

  TParameterDisplayMode DisplayMode() const { return fDisplayMode; }
  // Rebuilds the tree in the new mode, keeping every parameter's record (value, caption cache and
  // state); folders are built anew.
  void SetDisplayMode(TParameterDisplayMode iMode);

  // Replaces every node with the given parameters.
  void Reset(std::vector<TParameterCacheItem> iParameters);
  bool IsEmpty() const { return fParameterNodeMap.empty(); }
  // The node of the path, created (described by TParameterInfo::CreateForDynamic) when missing.
  QModelIndex GetOrCreateParameterNode(std::string_view iPath);
  void DeclareParameter(const TParameterInfo& iInfo);
  // Shows a reported state unless the node holds a newer one (TParameterState::Supersedes); false
  // when it was dropped.
  bool UpdateParameterState(std::string_view iPath, const TParameterState& iState);

  // Sorts when needed (see the class comment) and repaints the changed rows; false when nothing
  // changed since the last refresh.
  bool Refresh();

  // The record of a node; null for an invalid index.
  const TParameterNodeData* NodeData(const QModelIndex& iIndex) const;
  // Column 0 of the parameter's node; invalid when there is none.
  QModelIndex IndexOfParameter(std::string_view iPath) const;

private:
  struct TNode;

  TNode* NodeOf(const QModelIndex& iIndex) const;
  QModelIndex IndexOf(const TNode& iNode, int iColumn = 0) const;
  TNode& AddNode(TNode& ioParent, TParameterNodeData iData, bool iNotify);
  TNode& GetOrCreateNode(std::string_view iPath, bool iNotify);
  TNode& GetOrCreatePrefixNode(std::string_view iPrefix, bool iNotify);
  void Clear();
  void MarkChanged(TNode& ioNode);
  // Sorts the children of every node; false when no order changed. Inside a reset the views hear
  // nothing of it (iNotify false).
  bool SortTree(bool iNotify);
  // The children of iNode in sort order; empty when they are in order already.
  std::vector<TNode*> SortedChildren(const TNode& iNode) const;
  void EmitChangedRows();

  std::unique_ptr<TNode> fRoot;
  TTextMap<TNode*> fPrefixNodeMap;
  TTextMap<TNode*> fParameterNodeMap;
  std::vector<TNode*> fChangedNodes;  // to repaint at the next refresh
  TParameterDisplayMode fDisplayMode = TParameterDisplayMode::pdmList;
  int fSortColumn = colUpdated;
  Qt::SortOrder fSortOrder = Qt::DescendingOrder;
  bool fForceSort = false;  // a declaration arrived: re-sort whatever the sort column
  bool fNeedsSort = false;  // something changed since the last sort
};
