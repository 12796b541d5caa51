#include "GUI/ParameterTreeModel.h"

#include "GUI/QtText.h"
#include "Classes/DateTime.h"
#include "Classes/Tools.h"
#include "GUI/ParameterImages.h"

#include <algorithm>
#include <functional>

struct TParameterTreeModel::TNode {
  TParameterNodeData Data;
  TNode* Parent = nullptr;
  int Row = 0;  // the position among the parent's children
  bool Changed = false;  // listed in fChangedNodes
  std::vector<std::unique_ptr<TNode>> Children;
};

namespace {


// The text before the last "/" and the text after it; no "/" gives an empty prefix.
std::pair<std::string_view, std::string_view> SplitLastSegment(std::string_view iPath)
{
  const size_t slash = iPath.rfind('/');
  if (slash == std::string_view::npos)
    return {{}, iPath};
  return {iPath.substr(0, slash), iPath.substr(slash + 1)};
}

const TParameterNodeData& BringCaptionUpToDate(const TParameterNodeData& iData)
{
  if (!iData.CacheValid) {
    iData.CacheCaption = iData.State.ValueKnown
                             ? iData.State.CurrentValue.ToCaptionWithDefinition(iData.ParameterInfo.ValueDefinition)
                             : std::string();
    iData.CacheValid = true;
  }
  return iData;
}

TParameterImage FlagsImage(const TParameterFlags& iFlags)
{
  const bool canRead = iFlags.Contains(TParameterFlag::tsCanRead);
  const bool canWrite = iFlags.Contains(TParameterFlag::tsCanWrite);
  if (canRead && canWrite)
    return TParameterImage::piReadWrite;
  return canWrite ? TParameterImage::piWriteOnly : TParameterImage::piReadOnly;
}

}  // namespace

TParameterTreeModel::TParameterTreeModel(QObject* iParent) : QAbstractItemModel(iParent), fRoot(std::make_unique<TNode>())
{
}

TParameterTreeModel::~TParameterTreeModel() = default;

TParameterTreeModel::TNode* TParameterTreeModel::NodeOf(const QModelIndex& iIndex) const
{
  return iIndex.isValid() ? static_cast<TNode*>(iIndex.internalPointer()) : fRoot.get();
}

QModelIndex TParameterTreeModel::IndexOf(const TNode& iNode, int iColumn) const
{
  if (&iNode == fRoot.get())
    return {};
  return createIndex(iNode.Row, iColumn, &iNode);
}

QModelIndex TParameterTreeModel::index(int iRow, int iColumn, const QModelIndex& iParent) const
{
  const TNode* parent = NodeOf(iParent);
  if (iRow < 0 || iColumn < 0 || iColumn >= ColumnCount || size_t(iRow) >= parent->Children.size())
    return {};
  return createIndex(iRow, iColumn, parent->Children[size_t(iRow)].get());
}

QModelIndex TParameterTreeModel::parent(const QModelIndex& iIndex) const
{
  if (!iIndex.isValid())
    return {};
  return IndexOf(*NodeOf(iIndex)->Parent);
}

int TParameterTreeModel::rowCount(const QModelIndex& iParent) const
{
  if (iParent.column() > 0)
    return 0;
  return int(NodeOf(iParent)->Children.size());
}

int TParameterTreeModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant TParameterTreeModel::data(const QModelIndex& iIndex, int iRole) const
{
  const TParameterNodeData* data = NodeData(iIndex);
  if (!data)
    return {};
  const bool isParameter = data->NodeType == TParameterNodeType::ntParameter;
  if (iRole == Qt::DisplayRole) {
    if (!isParameter)
      return iIndex.column() == colParameter ? ToQString(data->Prefix) : QString();
    switch (iIndex.column()) {
      case colParameter:
        return ToQString(fDisplayMode == TParameterDisplayMode::pdmTree ? data->ParameterShortName
                                                                        : data->ParameterInfo.ID);
      case colDescription: return ToQString(data->ParameterInfo.GetSummary());
      case colValue: return ToQString(BringCaptionUpToDate(*data).CacheCaption);
      case colUpdated:
        return data->State.StateUpdated > TDateTime() ? ToQString(DateTimeToLocaleText(data->State.StateUpdated))
                                                      : QString();
      default: return {};
    }
  }
  if (iRole == Qt::DecorationRole) {
    if (iIndex.column() == colParameter)
      return ParameterImage(isParameter ? FlagsImage(data->ParameterInfo.Flags) : TParameterImage::piFolder);
    if (iIndex.column() == colValue && isParameter && data->State.ValueKnown &&
        data->State.CurrentValue.ValueType == TParameterValueType::pvtBoolean)
      return ParameterImage(data->State.CurrentValue.AsBoolean() ? TParameterImage::piTrue : TParameterImage::piFalse);
  }
  return {};
}

QVariant TParameterTreeModel::headerData(int iSection, Qt::Orientation iOrientation, int iRole) const
{
  if (iOrientation != Qt::Horizontal || iRole != Qt::DisplayRole)
    return {};
  switch (iSection) {
    case colParameter: return QStringLiteral("Parameter");
    case colDescription: return QStringLiteral("Description");
    case colValue: return QStringLiteral("Value");
    case colUpdated: return QStringLiteral("Updated");
    default: return {};
  }
}

const TParameterNodeData* TParameterTreeModel::NodeData(const QModelIndex& iIndex) const
{
  return iIndex.isValid() ? &NodeOf(iIndex)->Data : nullptr;
}

QModelIndex TParameterTreeModel::IndexOfParameter(std::string_view iPath) const
{
  const auto it = fParameterNodeMap.find(iPath);
  return it == fParameterNodeMap.end() ? QModelIndex() : IndexOf(*it->second);
}

TParameterTreeModel::TNode& TParameterTreeModel::AddNode(TNode& ioParent, TParameterNodeData iData, bool iNotify)
{
  const int row = int(ioParent.Children.size());
  if (iNotify)
    beginInsertRows(IndexOf(ioParent), row, row);
  auto node = std::make_unique<TNode>();
  node->Data = std::move(iData);
  node->Parent = &ioParent;
  node->Row = row;
  TNode& result = *ioParent.Children.emplace_back(std::move(node));
  if (iNotify)
    endInsertRows();
  return result;
}

TParameterTreeModel::TNode& TParameterTreeModel::GetOrCreatePrefixNode(std::string_view iPrefix, bool iNotify)
{
  if (fDisplayMode == TParameterDisplayMode::pdmList || iPrefix.empty())
    return *fRoot;
  if (const auto it = fPrefixNodeMap.find(iPrefix); it != fPrefixNodeMap.end())
    return *it->second;
  const auto [parentPrefix, segment] = SplitLastSegment(iPrefix);
  TNode& parent = GetOrCreatePrefixNode(parentPrefix, iNotify);
  TParameterNodeData data;
  data.NodeType = TParameterNodeType::ntPrefix;
  data.Prefix = segment;
  TNode& node = AddNode(parent, std::move(data), iNotify);
  fPrefixNodeMap.emplace(iPrefix, &node);
  return node;
}

TParameterTreeModel::TNode& TParameterTreeModel::GetOrCreateNode(std::string_view iPath, bool iNotify)
{
  if (const auto it = fParameterNodeMap.find(iPath); it != fParameterNodeMap.end())
    return *it->second;
  const auto [prefix, shortName] = SplitLastSegment(iPath);
  TParameterNodeData data;
  data.ParameterInfo = TParameterInfo::CreateForDynamic(std::string(iPath));
  data.ParameterShortName = shortName;
  TNode& node = AddNode(GetOrCreatePrefixNode(prefix, iNotify), std::move(data), iNotify);
  fParameterNodeMap.emplace(iPath, &node);
  return node;
}

QModelIndex TParameterTreeModel::GetOrCreateParameterNode(std::string_view iPath)
{
  return IndexOf(GetOrCreateNode(iPath, true));
}

void TParameterTreeModel::Clear()
{
  fChangedNodes.clear();
  fParameterNodeMap.clear();
  fPrefixNodeMap.clear();
  fRoot->Children.clear();
}

void TParameterTreeModel::Reset(std::vector<TParameterCacheItem> iParameters)
{
  beginResetModel();
  Clear();
  for (TParameterCacheItem& item : iParameters) {
    TNode& node = GetOrCreateNode(item.Info.ID, false);
    node.Data.ParameterInfo = std::move(item.Info);
    node.Data.State = std::move(item.State);
  }
  SortTree(false);
  fNeedsSort = fForceSort = false;
  endResetModel();
}

void TParameterTreeModel::SetDisplayMode(TParameterDisplayMode iMode)
{
  beginResetModel();
  // Every parameter's record in tree order; the folders are built anew.
  std::vector<TParameterNodeData> records;
  records.reserve(fParameterNodeMap.size());
  const auto collect = [&](const auto& iSelf, TNode& ioNode) -> void {
    for (auto& child : ioNode.Children) {
      if (child->Data.NodeType == TParameterNodeType::ntParameter)
        records.push_back(std::move(child->Data));
      iSelf(iSelf, *child);
    }
  };
  collect(collect, *fRoot);
  Clear();
  fDisplayMode = iMode;
  for (TParameterNodeData& record : records) {
    TNode& node = GetOrCreateNode(record.ParameterInfo.ID, false);
    node.Data = std::move(record);
  }
  SortTree(false);
  fNeedsSort = fForceSort = false;
  endResetModel();
}

void TParameterTreeModel::MarkChanged(TNode& ioNode)
{
  if (!ioNode.Changed) {
    ioNode.Changed = true;
    fChangedNodes.push_back(&ioNode);
  }
}

void TParameterTreeModel::DeclareParameter(const TParameterInfo& iInfo)
{
  TNode& node = GetOrCreateNode(iInfo.ID, true);
  node.Data.ParameterInfo = iInfo;
  node.Data.CacheValid = false;
  MarkChanged(node);
  fNeedsSort = fForceSort = true;
}

bool TParameterTreeModel::UpdateParameterState(std::string_view iPath, const TParameterState& iState)
{
  TNode& node = GetOrCreateNode(iPath, true);
  if (!iState.Supersedes(node.Data.State))
    return false;
  node.Data.State = iState;
  node.Data.CacheValid = false;
  MarkChanged(node);
  fNeedsSort = true;
  return true;
}

bool TParameterTreeModel::Refresh()
{
  if (!fNeedsSort && fChangedNodes.empty())
    return false;
  bool layoutChanged = false;
  if (fNeedsSort && (fForceSort || fSortColumn == colValue || fSortColumn == colUpdated))
    layoutChanged = SortTree(true);
  fNeedsSort = fForceSort = false;
  if (layoutChanged) {
    // The whole view is laid out and painted anew anyway.
    for (TNode* node : fChangedNodes)
      node->Changed = false;
    fChangedNodes.clear();
  } else {
    EmitChangedRows();
  }
  return true;
}

void TParameterTreeModel::EmitChangedRows()
{
  // Neighbouring rows of one parent are repainted together.
  std::sort(fChangedNodes.begin(), fChangedNodes.end(), [](const TNode* a, const TNode* b) {
    return a->Parent != b->Parent ? std::less<const TNode*>()(a->Parent, b->Parent) : a->Row < b->Row;
  });
  for (size_t first = 0; first < fChangedNodes.size();) {
    size_t last = first;
    while (last + 1 < fChangedNodes.size() && fChangedNodes[last + 1]->Parent == fChangedNodes[first]->Parent &&
           fChangedNodes[last + 1]->Row == fChangedNodes[last]->Row + 1)
      ++last;
    emit dataChanged(IndexOf(*fChangedNodes[first]), IndexOf(*fChangedNodes[last], ColumnCount - 1));
    first = last + 1;
  }
  for (TNode* node : fChangedNodes)
    node->Changed = false;
  fChangedNodes.clear();
}

void TParameterTreeModel::sort(int iColumn, Qt::SortOrder iOrder)
{
  fSortColumn = iColumn;
  fSortOrder = iOrder;
  SortTree(true);
  fNeedsSort = fForceSort = false;
}

std::vector<TParameterTreeModel::TNode*> TParameterTreeModel::SortedChildren(const TNode& iNode) const
{
  // Folders come first and are ordered by their segment; parameters by the sort column. Each key
  // is computed once per sort; the sort is stable, so rows with equal keys keep their order.
  const auto textOf = [this](const TNode& iNode) {
    const TParameterNodeData& data = iNode.Data;
    if (data.NodeType != TParameterNodeType::ntParameter)
      return data.Prefix;
    switch (fSortColumn) {
      case colParameter: return data.ParameterInfo.ID;
      case colDescription: return data.ParameterInfo.GetSummary();
      case colValue: return data.State.GetCurrentValueCaption();
      default: return std::string();
    }
  };
  struct TEntry {
    bool IsParameter;
    int64_t Number;
    std::string Key;
    TNode* Node;
  };
  std::vector<TEntry> entries;
  entries.reserve(iNode.Children.size());
  for (const auto& child : iNode.Children) {
    TEntry entry{child->Data.NodeType == TParameterNodeType::ntParameter, 0, {}, child.get()};
    if (entry.IsParameter && fSortColumn == colUpdated)
      entry.Number = child->Data.State.UpdateSeq;
    else
      entry.Key = NaturalSortKey(textOf(*child));
    entries.push_back(std::move(entry));
  }
  // Texts whose keys are equal differ only in letter case or leading zeros; their own bytes then
  // order them, as in the natural order. Rare, so the texts are formed again only for such ties.
  const bool descending = fSortOrder == Qt::DescendingOrder;
  const auto less = [descending, &textOf](const TEntry& a, const TEntry& b) {
    if (a.IsParameter != b.IsParameter)
      return b.IsParameter;
    int order = a.Number != b.Number ? (a.Number < b.Number ? -1 : 1) : a.Key.compare(b.Key);
    if (order == 0 && !a.Key.empty())
      order = textOf(*a.Node).compare(textOf(*b.Node));
    return descending ? order > 0 : order < 0;
  };
  std::vector<TNode*> order;
  if (std::is_sorted(entries.begin(), entries.end(), less))
    return order;
  std::stable_sort(entries.begin(), entries.end(), less);
  order.reserve(entries.size());
  for (const TEntry& entry : entries)
    order.push_back(entry.Node);
  return order;
}

bool TParameterTreeModel::SortTree(bool iNotify)
{
  // The new order of every node whose children move, computed before anything changes: the
  // layout signal must come first.
  std::vector<std::pair<TNode*, std::vector<TNode*>>> moves;
  const auto collect = [&](const auto& iSelf, TNode& ioNode) -> void {
    if (std::vector<TNode*> order = SortedChildren(ioNode); !order.empty())
      moves.emplace_back(&ioNode, std::move(order));
    for (const auto& child : ioNode.Children)
      if (!child->Children.empty())
        iSelf(iSelf, *child);
  };
  collect(collect, *fRoot);
  if (moves.empty())
    return false;

  if (iNotify)
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = iNotify ? persistentIndexList() : QModelIndexList();
  for (auto& [parent, order] : moves) {
    std::vector<std::unique_ptr<TNode>> children;
    children.reserve(order.size());
    for (TNode* node : order) {
      const size_t oldRow = size_t(node->Row);
      node->Row = int(children.size());
      children.push_back(std::move(parent->Children[oldRow]));
    }
    parent->Children = std::move(children);
  }
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (const QModelIndex& index : persistent)
    moved.push_back(IndexOf(*NodeOf(index), index.column()));
  if (iNotify) {
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
  return true;
}
