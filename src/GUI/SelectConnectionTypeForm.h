#pragma once

#include "Classes/TypeRegistry.h"

#include <QDialog>
#include <QStandardItemModel>

#include <vector>

class QPushButton;
class QTreeView;

// "Select Connection Type": the registered connection types under one folder per category
// (categories sorted without regard to case, types in registration order). OK is possible only
// with a type selected; a double-click on a type picks it.
class TSelectConnectionTypeForm : public QDialog {
  Q_OBJECT

public:
  explicit TSelectConnectionTypeForm(QWidget* iParent = nullptr,
                                     std::vector<TConnectionTypeInfo> iTypes = TConnectionTypeRegistry::GetConnectionTypes());

  // Meaningful only after OK.
  const TConnectionTypeInfo& GetSelectedTypeInfo() const { return fTypes.at(size_t(fSelectedTypeIndex)); }

private:
  static constexpr int TypeIndexRole = Qt::UserRole + 1;  // absent on category nodes

  void FormCreate();
  void vstTypesChange();
  void vstTypesNodeDblClick();

  std::vector<TConnectionTypeInfo> fTypes;
  int fSelectedTypeIndex = -1;
  QStandardItemModel fTypesModel;
  QTreeView* vstTypes = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
