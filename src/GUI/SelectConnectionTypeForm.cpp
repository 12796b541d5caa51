#include "GUI/SelectConnectionTypeForm.h"

#include "GUI/DialogButtons.h"

#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TSelectConnectionTypeForm::TSelectConnectionTypeForm(QWidget* iParent, std::vector<TConnectionTypeInfo> iTypes)
    : QDialog(iParent), fTypes(std::move(iTypes))
{
  setWindowTitle(QStringLiteral("Select Connection Type"));
  resize(312, 376);
  vstTypes = new QTreeView(this);
  vstTypes->setObjectName(QStringLiteral("vstTypes"));
  vstTypes->setHeaderHidden(true);
  vstTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstTypes->setModel(&fTypesModel);
  const TDialogButtons buttons = AddDialogButtons(*this);
  btnOk = buttons.btnOk;
  btnCancel = buttons.btnCancel;
  btnOk->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(vstTypes, 1);
  layout->addWidget(buttons.pnlBottom);

  FormCreate();
  connect(vstTypes->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TSelectConnectionTypeForm::vstTypesChange);
  connect(vstTypes, &QTreeView::doubleClicked, this, &TSelectConnectionTypeForm::vstTypesNodeDblClick);
}

void TSelectConnectionTypeForm::FormCreate()
{
  QStringList categories;
  for (const TConnectionTypeInfo& type : fTypes)
    if (const QString category = QString::fromStdString(type.Category); !categories.contains(category))
      categories << category;
  std::stable_sort(categories.begin(), categories.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });

  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const QString& category : categories) {
    auto* categoryNode = new QStandardItem(folderIcon, category);
    for (size_t index = 0; index < fTypes.size(); ++index)
      if (QString::fromStdString(fTypes[index].Category) == category) {
        auto* typeNode = new QStandardItem(fileIcon, QString::fromStdString(fTypes[index].Description));
        typeNode->setData(int(index), TypeIndexRole);
        categoryNode->appendRow(typeNode);
      }
    fTypesModel.appendRow(categoryNode);
  }
}

void TSelectConnectionTypeForm::vstTypesChange()
{
  const QVariant typeIndex = vstTypes->currentIndex().data(TypeIndexRole);
  if (typeIndex.isValid())
    fSelectedTypeIndex = typeIndex.toInt();
  btnOk->setEnabled(typeIndex.isValid());
}

void TSelectConnectionTypeForm::vstTypesNodeDblClick()
{
  if (btnOk->isEnabled())
    accept();
}
