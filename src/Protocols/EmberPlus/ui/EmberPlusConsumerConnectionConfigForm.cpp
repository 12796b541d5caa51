/*
 * Adds the matrix choice and the filter page to the TCP connection dialog. The constructor builds
 * the controls once; DoLoad fills them from the configuration and DoSave writes them back, each
 * after the base class has done its part. The combo box entries carry no value, so an entry's
 * position is the only link to the enum.
 */
#include "Protocols/EmberPlus/ui/EmberPlusConsumerConnectionConfigForm.h"

#include "GUI/QtText.h"
#include "Protocols/EmberPlus/EmberPlusConsumerConnectionConfigData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TEmberPlusConsumerConnectionConfigForm::TEmberPlusConsumerConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                                               TBaseConnectionConfigData& iConfigData,
                                                                               bool iIsNew)
    : TBaseTCPConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbEmberPlusOptions = new QGroupBox(QStringLiteral("Network Connection"), tsGeneral);
  gbEmberPlusOptions->setObjectName(QStringLiteral("gbEmberPlusOptions"));
  cbMatrixSupport = new QComboBox(gbEmberPlusOptions);
  cbMatrixSupport->setObjectName(QStringLiteral("cbMatrixSupport"));
  // The captions have to be added in ordinal order without gaps, because DoLoad and DoSave convert
  // between index and enum value by position. Entry 2, for example, stands for msSimple.
  for (const std::string& caption : TEnum<TEmberPlusMatrixSupport>::GetCaptions())
    cbMatrixSupport->addItem(ToQString(caption));
  auto* label = new QLabel(QStringLiteral("Matrix Support:"), gbEmberPlusOptions);
  label->setObjectName(QStringLiteral("lblMatrixSupport"));
  auto* options = new QFormLayout(gbEmberPlusOptions);
  options->addRow(label, cbMatrixSupport);
  AddToGeneralPage(gbEmberPlusOptions);

  tsParameterFilter = new QWidget(pcMain);
  tsParameterFilter->setObjectName(QStringLiteral("tsParameterFilter"));
  gbParameterFilter = new QGroupBox(QStringLiteral("Parameter Filter"), tsParameterFilter);
  gbParameterFilter->setObjectName(QStringLiteral("gbParameterFilter"));
  memParameterFilter = new QPlainTextEdit(gbParameterFilter);
  memParameterFilter->setObjectName(QStringLiteral("memParameterFilter"));
  // Without wrapping, one visible line is one filter, however long the path.
  memParameterFilter->setLineWrapMode(QPlainTextEdit::NoWrap);
  (new QVBoxLayout(gbParameterFilter))->addWidget(memParameterFilter);
  (new QVBoxLayout(tsParameterFilter))->addWidget(gbParameterFilter);
  pcMain->insertTab(1, tsParameterFilter, QStringLiteral("Filter"));
}

void TEmberPlusConsumerConnectionConfigForm::DoLoad()
{
  TBaseTCPConnectionConfigForm::DoLoad();
  // The cast is to a reference, so a configuration of another class raises std::bad_cast here
  // instead of giving null.
  const auto& configData = dynamic_cast<const TEmberPlusConsumerConnectionConfigData&>(ConfigData());
  cbMatrixSupport->setCurrentIndex(TEnum<TEmberPlusMatrixSupport>::ToOrd(configData.MatrixSupport));
  // The lines below are appended, so a second load without this would show the filters twice.
  memParameterFilter->clear();
  for (const std::string& filter : configData.ParameterFilter)
    memParameterFilter->appendPlainText(ToQString(filter));
}

void TEmberPlusConsumerConnectionConfigForm::DoSave()
{
  TBaseTCPConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TEmberPlusConsumerConnectionConfigData&>(ConfigData());
  configData.MatrixSupport = TEnum<TEmberPlusMatrixSupport>::FromOrd(cbMatrixSupport->currentIndex());
  configData.ParameterFilter.clear();
  const QString text = memParameterFilter->toPlainText();
  // Splitting an empty text gives one empty part, which would store one empty filter where the
  // memo holds none. A text "a" with a line break after it still gives two filters, "a" and an
  // empty one.
  if (!text.isEmpty())
    for (const QString& line : text.split(QLatin1Char('\n')))
      configData.ParameterFilter.push_back(line.toStdString());
}
