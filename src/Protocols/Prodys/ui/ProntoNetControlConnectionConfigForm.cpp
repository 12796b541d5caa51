/*
 * Adds a single line count field to the shared Prodys dialog and converts it between text and
 * integer. The base class methods run first in loading and saving, and this class then handles its
 * own field on the same configuration object.
 */
#include "Protocols/Prodys/ui/ProntoNetControlConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/WindowTools.h"
#include "Protocols/Prodys/ProntoNetControlConnectionConfigData.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

TProntoNetControlConnectionConfigForm::TProntoNetControlConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                                             TBaseConnectionConfigData& iConfigData,
                                                                             bool iIsNew)
    : TBaseProdysConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbCodecProperties = new QGroupBox(QStringLiteral("Codec Properties"), tsSettings);
  gbCodecProperties->setObjectName(QStringLiteral("gbCodecProperties"));
  // Nine digits at most keep the number within an int: 999999999 is below 2147483647.
  edLineCount = NewDigitsEdit(QStringLiteral("edLineCount"), 9, gbCodecProperties);
  (new QFormLayout(gbCodecProperties))->addRow(QStringLiteral("Line count:"), edLineCount);
  AddToSettingsPage(gbCodecProperties);
}

void TProntoNetControlConnectionConfigForm::DoLoad()
{
  TBaseProdysConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TProntoNetControlConnectionConfigData&>(ConfigData());
  edLineCount->setText(QString::number(configData.LineCount));
}

void TProntoNetControlConnectionConfigForm::DoSave()
{
  TBaseProdysConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TProntoNetControlConnectionConfigData&>(ConfigData());
  // StrToInt raises before the assignment, so a text it cannot read leaves the stored line count
  // as it was.
  configData.LineCount = StrToInt(edLineCount->text().toStdString());
}
