#include "GUI/ConnectionTreeModel.h"

#include "Classes/Engine.h"
#include "Classes/Tools.h"
#include "GUI/MainFormImages.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

TConnectionNodeData TConnectionNodeData::Connection(std::string iConnectionID)
{
  TConnectionNodeData data;
  data.ConnectionID = std::move(iConnectionID);
  return data;
}

TConnectionNodeData TConnectionNodeData::Group(std::string iGroupName)
{
  TConnectionNodeData data;
  data.NodeType = ntGroup;
  data.GroupName = std::move(iGroupName);
  return data;
}

QString ConnectionNodeText(const TConnectionInfo& iInfo, const TConnectionStateInfo& iState)
{
  const QString text =
      QStringLiteral("%1 (%2)").arg(QString::fromStdString(iInfo.Description), QString::fromStdString(iInfo.ID));
  switch (iState.State) {
    case TConnectionState::csStopped: return text + QStringLiteral(" - disabled");
    case TConnectionState::csError: return text + QStringLiteral(" - error");
    case TConnectionState::csRunning: break;
  }
  return iState.SubState == TConnectionSubState::cssConnected ? text : text + QStringLiteral(" - not connected");
}

TConnectionImage ConnectionNodeImage(const TConnectionStateInfo& iState)
{
  switch (iState.State) {
    case TConnectionState::csStopped: return ciStopped;
    case TConnectionState::csError: return ciError;
    case TConnectionState::csRunning: break;
  }
  return iState.SubState == TConnectionSubState::cssConnected ? ciConnected : ciWaiting;
}

QString GroupNodeText(const std::string& iGroupName)
{
  return iGroupName.empty() ? QStringLiteral("(not set)") : QString::fromStdString(iGroupName);
}

int TConnectionNode::Row() const
{
  if (!fParent)
    return 0;
  const auto& siblings = fParent->fChildren;
  const auto found =
      std::find_if(siblings.begin(), siblings.end(), [this](const auto& iSibling) { return iSibling.get() == this; });
  return int(found - siblings.begin());
}

TConnectionTreeModel::TConnectionTreeModel(QObject* iParent) : QAbstractItemModel(iParent)
{
  fRoot.Data.NodeType = TConnectionNodeData::ntGroup;
}

TConnectionTreeModel::~TConnectionTreeModel()
{
  Clear();
}

TConnectionNode* TConnectionTreeModel::NodeOf(const QModelIndex& iIndex) const
{
  return iIndex.isValid() ? static_cast<TConnectionNode*>(iIndex.internalPointer()) : nullptr;
}

QModelIndex TConnectionTreeModel::IndexOf(const TConnectionNode& iNode) const
{
  if (&iNode == &fRoot)
    return {};
  return createIndex(iNode.Row(), 0, const_cast<TConnectionNode*>(&iNode));
}

TConnectionNode& TConnectionTreeModel::AddChild(TConnectionNode& iParent, TConnectionNodeData iData)
{
  const int row = int(iParent.fChildren.size());
  beginInsertRows(IndexOf(iParent), row, row);
  auto node = std::make_unique<TConnectionNode>();
  node->Data = std::move(iData);
  node->fParent = &iParent;
  TConnectionNode& result = *node;
  iParent.fChildren.push_back(std::move(node));
  endInsertRows();
  return result;
}

void TConnectionTreeModel::MoveTo(TConnectionNode& iNode, TConnectionNode& iNewParent)
{
  TConnectionNode& oldParent = *iNode.fParent;
  const int row = iNode.Row();
  const int destination = int(iNewParent.fChildren.size());
  if (&oldParent == &iNewParent && row == destination - 1)
    return;  // already the last child
  beginMoveRows(IndexOf(oldParent), row, row, IndexOf(iNewParent), destination);
  std::unique_ptr<TConnectionNode> moved = std::move(oldParent.fChildren[size_t(row)]);
  oldParent.fChildren.erase(oldParent.fChildren.begin() + row);
  moved->fParent = &iNewParent;
  iNewParent.fChildren.push_back(std::move(moved));
  endMoveRows();
}

void TConnectionTreeModel::DeleteNode(TConnectionNode& iNode)
{
  TConnectionNode& parent = *iNode.fParent;
  const int row = iNode.Row();
  beginRemoveRows(IndexOf(parent), row, row);
  FreeNode(iNode);
  parent.fChildren.erase(parent.fChildren.begin() + row);
  endRemoveRows();
}

void TConnectionTreeModel::Clear()
{
  beginResetModel();
  FreeNode(fRoot);
  fRoot.fChildren.clear();
  endResetModel();
}

void TConnectionTreeModel::FreeNode(TConnectionNode& iNode)
{
  for (const auto& child : iNode.fChildren)
    FreeNode(*child);
  if (fOnFreeNode && &iNode != &fRoot)
    fOnFreeNode(iNode.Data);
}

bool TConnectionTreeModel::LessThan(const TConnectionNode& a, const TConnectionNode& b) const
{
  if (a.Data.NodeType == TConnectionNodeData::ntGroup || !fEngine)
    return LessNatural(a.Data.GroupName, b.Data.GroupName);
  return LessNatural(fEngine->GetConnectionInfo(a.Data.ConnectionID).Description,
                     fEngine->GetConnectionInfo(b.Data.ConnectionID).Description);
}

void TConnectionTreeModel::SortChildren(TConnectionNode& ioNode)
{
  std::stable_sort(ioNode.fChildren.begin(), ioNode.fChildren.end(),
                   [this](const auto& a, const auto& b) { return LessThan(*a, *b); });
  for (const auto& child : ioNode.fChildren)
    SortChildren(*child);
}

void TConnectionTreeModel::Sort()
{
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<TConnectionNode*> nodes;
  nodes.reserve(size_t(before.size()));
  for (const QModelIndex& index : before)
    nodes.push_back(NodeOf(index));
  SortChildren(fRoot);
  QModelIndexList after;
  after.reserve(before.size());
  for (TConnectionNode* node : nodes)
    after << (node ? IndexOf(*node) : QModelIndex());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex TConnectionTreeModel::index(int iRow, int iColumn, const QModelIndex& iParent) const
{
  const TConnectionNode* parent = iParent.isValid() ? NodeOf(iParent) : &fRoot;
  if (iColumn != 0 || iRow < 0 || iRow >= int(parent->fChildren.size()))
    return {};
  return createIndex(iRow, 0, parent->fChildren[size_t(iRow)].get());
}

QModelIndex TConnectionTreeModel::parent(const QModelIndex& iChild) const
{
  const TConnectionNode* node = NodeOf(iChild);
  return node ? IndexOf(*node->fParent) : QModelIndex();
}

int TConnectionTreeModel::rowCount(const QModelIndex& iParent) const
{
  if (iParent.column() > 0)
    return 0;
  const TConnectionNode* parent = iParent.isValid() ? NodeOf(iParent) : &fRoot;
  return int(parent->fChildren.size());
}

int TConnectionTreeModel::columnCount(const QModelIndex&) const
{
  return 1;
}

QVariant TConnectionTreeModel::data(const QModelIndex& iIndex, int iRole) const
{
  const TConnectionNode* node = NodeOf(iIndex);
  if (!node)
    return {};
  const TConnectionNodeData& data = node->Data;
  if (data.NodeType == TConnectionNodeData::ntGroup) {
    switch (iRole) {
      case Qt::DisplayRole: return GroupNodeText(data.GroupName);
      case Qt::DecorationRole: return ConnectionStatusImage(ciFolder);
      case ImageIndexRole: return int(ciFolder);
      default: return {};
    }
  }
  // The view asks for the rows being deleted too, and a node's connection may be gone from the
  // engine before its node: such a node shows nothing rather than failing inside the view.
  TConnectionInfo info;
  if (!fEngine || !fEngine->TryGetConnectionInfo(data.ConnectionID, info))
    return {};
  switch (iRole) {
    case Qt::DisplayRole: return ConnectionNodeText(info, fEngine->GetConnectionState(data.ConnectionID));
    case Qt::DecorationRole: return ConnectionStatusImage(ConnectionNodeImage(fEngine->GetConnectionState(data.ConnectionID)));
    case ImageIndexRole: return int(ConnectionNodeImage(fEngine->GetConnectionState(data.ConnectionID)));
    case Qt::ForegroundRole:
      // The view draws a selected node in the selection's colours whatever this says.
      if (!fEngine->GetConnectionState(data.ConnectionID).IsEnabled)
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      return {};
    default: return {};
  }
}
