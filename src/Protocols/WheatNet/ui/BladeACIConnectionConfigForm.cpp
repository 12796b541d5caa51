/*
 * Builds the Blade ACI dialog: three count edits and two grid pages that share one model builder
 * and one page builder. The models don't copy what they show; they read and write the working
 * lists fSLIOConfig and fLIOConfig in place and look up the effective counts by reference. Any
 * change of a count edit, whether typed, loaded or retrieved from the device, runs its change
 * handler, which recomputes the effective count and repaints the grid. DoLoad fills the working
 * lists and DoSave copies them back to the configuration data.
 */
#include "Protocols/WheatNet/ui/BladeACIConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/WindowTools.h"
#include "GUI/ComboBoxEditLink.h"
#include "GUI/ElementGrid.h"
#include "GUI/ElementGridModel.h"
#include "GUI/QtText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Keeps the order of GetCaptions, because NewLogicModel uses an enum's ordinal as the index into
// this list, and the index of a picked caption as the ordinal.
template <class T>
QStringList CaptionsOf()
{
  QStringList captions;
  for (const std::string& caption : TEnum<T>::GetCaptions())
    captions.append(ToQString(caption));
  return captions;
}

QLineEdit* NewCountEdit(const char* iName, QWidget* iParent)
{
  return NewDigitsEdit(QString::fromLatin1(iName), 9, iParent);
}

// The edit's text as a number; 0 when it is none.
int CountOf(const QLineEdit& iEdit)
{
  return TryStrToInt(iEdit.text().toStdString()).value_or(0);
}

}  // namespace

TBladeACIConnectionConfigForm::TBladeACIConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                             TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseWheatNetConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew),
      fLogicModeCaptions(CaptionsOf<TSlioMode>()),
      fLogicDirectionCaptions(CaptionsOf<TSlioDirection>())
{
  edSLIOCount = NewCountEdit("edSLIOCount", gbDeviceProperties);
  edLIOCount = NewCountEdit("edLIOCount", gbDeviceProperties);
  edUtilityMixerCount = NewCountEdit("edUtilityMixerCount", gbDeviceProperties);
  // The base has already added the button as row 0; inserting at 0, 1 and 2 moves it down to row
  // 3, below the counts.
  DevicePropertiesFields().insertRow(0, QStringLiteral("SLIO Count:"), edSLIOCount);
  DevicePropertiesFields().insertRow(1, QStringLiteral("LIO Count:"), edLIOCount);
  DevicePropertiesFields().insertRow(2, QStringLiteral("Utility Mixer Count:"), edUtilityMixerCount);
  // Connected before any text is set, so that the values DoLoad puts in also reach the handlers.
  // The utility mixer count has no handler because no grid depends on it.
  connect(edSLIOCount, &QLineEdit::textChanged, this, &TBladeACIConnectionConfigForm::edSLIOCountChange);
  connect(edLIOCount, &QLineEdit::textChanged, this, &TBladeACIConnectionConfigForm::edLIOCountChange);

  // Each model keeps a view of the list and a reference to the count. Both are members of this
  // form, so a later change shows at the next repaint without rebuilding the model.
  fSLIOModel = NewLogicModel(fSLIOConfig, fEffectiveSLIOCount);
  fLIOModel = NewLogicModel(fLIOConfig, fEffectiveLIOCount);
  // NewLogicPage also sets the grid pointer passed as its last argument; DoSave and the destructor
  // rely on both pointers being set.
  pcMain->insertTab(1, NewLogicPage("tsSLIO", "vstSLIOConfig", fSLIOModel, vstSLIOConfig), QStringLiteral("SLIO"));
  pcMain->insertTab(2, NewLogicPage("tsLIO", "vstLIOConfig", fLIOModel, vstLIOConfig), QStringLiteral("LIO"));

  // Tall enough for the groups of the "General" page.
  const int height = std::max(minimumHeight(), layout()->minimumSize().height());
  setMinimumHeight(height);
  resize(width(), height);
}

TBladeACIConnectionConfigForm::~TBladeACIConnectionConfigForm()
{
  // The grids outlive the lists their models read (the base destroys its child widgets): they
  // let go of the models, and close their editors, first.
  for (QTreeView* grid : {vstSLIOConfig, vstLIOConfig})
    grid->setModel(nullptr);
}

// Supplies the grid model with callbacks over ioList, one row per entry. The row number is fixed
// when the model is made, while texts, edits and greying are worked out on each call.
TElementGridModel* TBladeACIConnectionConfigForm::NewLogicModel(std::span<TBladeLogicConfig> ioList,
                                                                const int& iEffectiveCount)
{
  auto* model = new TElementGridModel(
      {QStringLiteral("#"), QStringLiteral("Mode"), QStringLiteral("Direction"), QStringLiteral("Description")},
      static_cast<int>(ioList.size()), this);
  // Returns a reference, so NewText changes the working list itself and not a copy. The span is
  // captured by value, since the parameter is gone when the callbacks run.
  auto entry = [ioList](int iRow) -> TBladeLogicConfig& { return ioList[static_cast<size_t>(iRow)]; };
  model->GetText = [this, entry](int iRow, int iColumn) {
    switch (iColumn) {
      case lcNumber:
        return QString::number(iRow + 1);
      case lcMode:
        return fLogicModeCaptions[TEnum<TSlioMode>::ToOrd(entry(iRow).Mode)];
      case lcDirection:
        return fLogicDirectionCaptions[TEnum<TSlioDirection>::ToOrd(entry(iRow).Direction)];
      default:
        return ToQString(entry(iRow).Description);
    }
  };
  // Depends on the column alone: greyed rows stay editable, and DoSave stores them with the
  // others.
  model->IsEditable = [](int, int iColumn) { return iColumn != lcNumber; };
  model->NewText = [this, entry](int iRow, int iColumn, const QString& iText) {
    switch (iColumn) {
      case lcMode:
        // The caption's position is the ordinal, so the third caption gives 2. A text that is no
        // caption gives -1 from indexOf.
        TEnum<TSlioMode>::TryFromOrd(static_cast<int>(fLogicModeCaptions.indexOf(iText)), entry(iRow).Mode);
        break;
      case lcDirection:
        TEnum<TSlioDirection>::TryFromOrd(static_cast<int>(fLogicDirectionCaptions.indexOf(iText)),
                                          entry(iRow).Direction);
        break;
      default:
        entry(iRow).Description = iText.toStdString();
    }
  };
  // Rows count from 0 but are numbered from 1: an effective count of 3 leaves rows numbered 1 to 3
  // normal and greys those from 4 on.
  model->IsGreyed = [&iEffectiveCount](int iRow) { return iRow >= iEffectiveCount; };
  return model;
}

QWidget* TBladeACIConnectionConfigForm::NewLogicPage(const char* iPageName, const char* iGridName,
                                                     TElementGridModel* iModel, QTreeView*& oGrid)
{
  auto* page = new QWidget(pcMain);
  page->setObjectName(QString::fromLatin1(iPageName));
  oGrid = NewElementGrid(iGridName, iModel, page);
  // Editing a mode or direction cell offers the same captions the model shows, which NewText needs
  // to find the picked text again.
  oGrid->setItemDelegateForColumn(lcMode, new TComboListBoxEditLink(fLogicModeCaptions.join('\n'), oGrid));
  oGrid->setItemDelegateForColumn(lcDirection, new TComboListBoxEditLink(fLogicDirectionCaptions.join('\n'), oGrid));
  // In the order of TLogicColumn: number, mode, direction, description.
  const int widths[] = {44, 88, 108, 170};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column)
    oGrid->header()->resizeSection(column, widths[column]);
  (new QVBoxLayout(page))->addWidget(oGrid);
  return page;
}

void TBladeACIConnectionConfigForm::DoLoad()
{
  TBaseWheatNetConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TBladeACIConnectionConfigData&>(ConfigData());
  edSLIOCount->setText(QString::number(configData.SLIOCount));
  edLIOCount->setText(QString::number(configData.LIOCount));
  edUtilityMixerCount->setText(QString::number(configData.UtilityMixerCount));
  fSLIOConfig = configData.SLIOConfig;
  fLIOConfig = configData.LIOConfig;
  // The lists were replaced after the count edits were set, and an edit whose text did not change
  // sends no signal, so both grids are repainted here in any case.
  fSLIOModel->Repaint();
  fLIOModel->Repaint();
}

void TBladeACIConnectionConfigForm::DoSave()
{
  TBaseWheatNetConnectionConfigForm::DoSave();
  // Must come before the lists are copied below: a cell still being edited has not reached the
  // working list yet, and its text would be missing from the saved data.
  EndElementGridEdit(*vstSLIOConfig);
  EndElementGridEdit(*vstLIOConfig);
  auto& configData = dynamic_cast<TBladeACIConnectionConfigData&>(ConfigData());
  configData.SLIOCount = CountOf(*edSLIOCount);
  configData.LIOCount = CountOf(*edLIOCount);
  configData.UtilityMixerCount = CountOf(*edUtilityMixerCount);
  configData.SLIOConfig = fSLIOConfig;
  configData.LIOConfig = fLIOConfig;
}

// Fills only the edits; the configuration data changes at DoSave. Setting the SLIO and LIO texts
// runs their change handlers, so the greying follows the device's counts at once.
void TBladeACIConnectionConfigForm::ShowDeviceProperties(const TWNIPMessage& iMessage)
{
  edSLIOCount->setText(ToQString(iMessage.GetParameterValue("SLIO", "")));
  edLIOCount->setText(ToQString(iMessage.GetParameterValue("LIO", "")));
  edUtilityMixerCount->setText(ToQString(iMessage.GetParameterValue("UMIX", "")));
}

void TBladeACIConnectionConfigForm::edSLIOCountChange()
{
  // Stored before the repaint, which reads it through the reference held by IsGreyed. A text that
  // is no number enters the calculation as 0.
  fEffectiveSLIOCount = EffectiveBladeLogicCount(CountOf(*edSLIOCount), BladeSLIOCount);
  fSLIOModel->Repaint();
}

void TBladeACIConnectionConfigForm::edLIOCountChange()
{
  fEffectiveLIOCount = EffectiveBladeLogicCount(CountOf(*edLIOCount), BladeLIOCount);
  fLIOModel->Repaint();
}
