#include "Protocols/Prodys/ui/BaseProdysConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/WindowTools.h"
#include "Protocols/Prodys/BaseProdysConnection.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TBaseProdysConnectionConfigForm::TBaseProdysConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                                 TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseTCPConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  edPollInterval = NewDigitsEdit(QStringLiteral("edPollInterval"), 9, gbNetwork);
  static_cast<QFormLayout*>(gbNetwork->layout())->addRow(QStringLiteral("Poll interval (seconds):"), edPollInterval);
  gbNetwork->setFixedHeight(104);

  tsSettings = new QWidget(pcMain);
  tsSettings->setObjectName(QStringLiteral("tsSettings"));
  fSettingsLayout = new QVBoxLayout(tsSettings);
  fSettingsLayout->addStretch();
  pcMain->addTab(tsSettings, QStringLiteral("Settings"));
}

void TBaseProdysConnectionConfigForm::AddToSettingsPage(QWidget* iGroup)
{
  fSettingsLayout->insertWidget(fSettingsLayout->count() - 1, iGroup);
}

void TBaseProdysConnectionConfigForm::DoLoad()
{
  TBaseTCPConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TBaseProdysConnectionConfigData&>(ConfigData());
  edPollInterval->setText(QString::number(configData.PollInterval));
}

void TBaseProdysConnectionConfigForm::DoSave()
{
  TBaseTCPConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TBaseProdysConnectionConfigData&>(ConfigData());
  configData.PollInterval = StrToInt(edPollInterval->text().toStdString());
}
