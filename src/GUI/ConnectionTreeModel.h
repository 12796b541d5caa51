#pragma once

#include "Classes/GlobalTypes.h"
#include "GUI/MainFormImages.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TBaseConnectionStatusForm;
class TEngine;

// The record of one node of the main window's connection tree.
struct TConnectionNodeData {
  static constexpr uint8_t ntConnection = 0;
  static constexpr uint8_t ntGroup = 1;

  uint8_t NodeType = ntConnection;
  std::string ConnectionID;  // connection nodes
  std::string GroupName;     // group nodes; may be empty
  // Owned by the node: built when the connection's page is first shown, freed through the model's
  // OnFreeNode when the node goes.
  QPointer<TBaseConnectionStatusForm> StatusForm;
  QPointer<QWidget> TabSheet;

  static TConnectionNodeData Connection(std::string iConnectionID);
  static TConnectionNodeData Group(std::string iGroupName);
};

// How a connection node reads for a state: "Description (ID)" with the state's suffix.
QString ConnectionNodeText(const TConnectionInfo& iInfo, const TConnectionStateInfo& iState);
TConnectionImage ConnectionNodeImage(const TConnectionStateInfo& iState);
// A group's name, or "(not set)" for the group of connections that have none.
QString GroupNodeText(const std::string& iGroupName);

// One node of the tree; the root holds the top-level nodes.
class TConnectionNode {
public:
  TConnectionNodeData Data;

  TConnectionNode* Parent() const { return fParent; }
  const std::vector<std::unique_ptr<TConnectionNode>>& Children() const { return fChildren; }
  int Row() const;

private:
  friend class TConnectionTreeModel;
  TConnectionNode* fParent = nullptr;
  std::vector<std::unique_ptr<TConnectionNode>> fChildren;
};

// The connection tree as a one-column model. Nothing is cached: texts, images and colours are read
// from the engine whenever the view asks, so a repaint shows the current state.
class TConnectionTreeModel final : public QAbstractItemModel {
  Q_OBJECT

public:
  static constexpr int ImageIndexRole = Qt::UserRole + 1;

  explicit TConnectionTreeModel(QObject* iParent = nullptr);
  ~TConnectionTreeModel() override;

  // The engine the texts come from; null while there is none (nodes then show no text).
  void SetEngine(const TEngine* iEngine) { fEngine = iEngine; }
  // Runs for every node before it is deleted.
  void SetOnFreeNode(std::function<void(TConnectionNodeData&)> iOnFreeNode) { fOnFreeNode = std::move(iOnFreeNode); }

  TConnectionNode& Root() { return fRoot; }
  TConnectionNode* NodeOf(const QModelIndex& iIndex) const;
  QModelIndex IndexOf(const TConnectionNode& iNode) const;

  // Appends a node at the end of iParent's children.
  TConnectionNode& AddChild(TConnectionNode& iParent, TConnectionNodeData iData);
  // Moves the node to the end of iNewParent's children.
  void MoveTo(TConnectionNode& iNode, TConnectionNode& iNewParent);
  // Deletes the node with its children.
  void DeleteNode(TConnectionNode& iNode);
  void Clear();
  // Sorts every level: connections by description, groups by name, both in natural order.
  void Sort();

  QModelIndex index(int iRow, int iColumn, const QModelIndex& iParent = {}) const override;
  QModelIndex parent(const QModelIndex& iChild) const override;
  int rowCount(const QModelIndex& iParent = {}) const override;
  int columnCount(const QModelIndex& iParent = {}) const override;
  QVariant data(const QModelIndex& iIndex, int iRole) const override;

private:
  void FreeNode(TConnectionNode& iNode);
  bool LessThan(const TConnectionNode& a, const TConnectionNode& b) const;
  void SortChildren(TConnectionNode& ioNode);

  const TEngine* fEngine = nullptr;
  std::function<void(TConnectionNodeData&)> fOnFreeNode;
  TConnectionNode fRoot;
};
