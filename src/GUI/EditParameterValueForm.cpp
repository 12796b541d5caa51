#include "GUI/EditParameterValueForm.h"

#include "GUI/QtText.h"
#include "GUI/DialogButtons.h"
#include "GUI/SelectSingleItemForm.h"
#include "GUI/TextLines.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>

namespace {


QStringList LinesOf(const std::string& iText) { return LinesOf(ToQString(iText)); }

QString NamePart(const QString& iLine) { return iLine.section(QLatin1Char('='), 0, 0); }

}  // namespace

TEditParameterValueForm::TEditParameterValueForm(QWidget* iParent, const TParameterValue& iValue)
    : TEditParameterValueForm(iParent, iValue, TParameterValueDefinition(iValue.ValueType))
{
}

TEditParameterValueForm::TEditParameterValueForm(QWidget* iParent, const TParameterValue& iValue,
                                                 const TParameterValueDefinition& iDefinition)
    : QDialog(iParent, Qt::Tool), fValue(iValue), fDefinition(iDefinition)
{
  fLocale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  setWindowTitle(QStringLiteral("Set Parameter Value"));
  resize(415, 223);

  pcMain = new QStackedWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  tsInteger = CreateNumberPage(edValueInteger, "edValueInteger");
  tsInteger->setObjectName(QStringLiteral("tsInteger"));
  tsFloat = CreateNumberPage(edValueFloat, "edValueFloat");
  tsFloat->setObjectName(QStringLiteral("tsFloat"));
  tsBoolean = CreateBooleanPage();
  tsString = CreateStringPage();
  tsTrigger = CreateTriggerPage();
  for (QWidget* page : {tsInteger, tsFloat, tsBoolean, tsString, tsTrigger})
    pcMain->addWidget(page);
  pcMain->setCurrentWidget(tsTrigger);

  TDialogButtons buttons = AddDialogButtons(*this);
  btnOk = buttons.btnOk;
  btnCancel = buttons.btnCancel;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcMain, 1);
  layout->addWidget(buttons.pnlBottom);
  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TEditParameterValueForm::btnOkClick);

  FormCreate();
}

QWidget* TEditParameterValueForm::CreateNumberPage(QLineEdit*& oEdit, const char* iName)
{
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("New value:")));
  oEdit = new QLineEdit;
  oEdit->setObjectName(QLatin1String(iName));
  layout->addWidget(oEdit);
  layout->addStretch();
  return page;
}

QWidget* TEditParameterValueForm::CreateBooleanPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsBoolean"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("New value:")));
  rbTrue = new QRadioButton(QStringLiteral("true"));
  rbTrue->setObjectName(QStringLiteral("rbTrue"));
  rbFalse = new QRadioButton(QStringLiteral("false"));
  rbFalse->setObjectName(QStringLiteral("rbFalse"));
  layout->addWidget(rbTrue);
  layout->addWidget(rbFalse);
  layout->addStretch();
  return page;
}

QWidget* TEditParameterValueForm::CreateStringPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsString"));
  auto* layout = new QGridLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("New value:")), 0, 0, 1, 2);
  edValueString = new QLineEdit;
  edValueString->setObjectName(QStringLiteral("edValueString"));
  btnStringPicklistPick = new QPushButton(QStringLiteral("..."));
  btnStringPicklistPick->setObjectName(QStringLiteral("btnStringPicklistPick"));
  btnStringPicklistPick->setFixedSize(21, 21);
  btnStringPicklistPick->setAutoDefault(false);
  lblStringPicklistValue = new QLabel;
  lblStringPicklistValue->setObjectName(QStringLiteral("lblStringPicklistValue"));
  layout->addWidget(edValueString, 1, 0);
  layout->addWidget(btnStringPicklistPick, 1, 1);
  layout->addWidget(lblStringPicklistValue, 2, 0, 1, 2);
  layout->setRowStretch(3, 1);
  connect(edValueString, &QLineEdit::textChanged, this, &TEditParameterValueForm::edValueStringChange);
  connect(btnStringPicklistPick, &QPushButton::clicked, this, &TEditParameterValueForm::btnStringPicklistPickClick);
  return page;
}

QWidget* TEditParameterValueForm::CreateTriggerPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsTrigger"));
  auto* layout = new QVBoxLayout(page);
  btnTrigger = new QPushButton(QStringLiteral("Trigger"));
  btnTrigger->setObjectName(QStringLiteral("btnTrigger"));
  btnTrigger->setAutoDefault(false);
  connect(btnTrigger, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(btnTrigger, 0, Qt::AlignCenter);
  return page;
}

void TEditParameterValueForm::FormCreate()
{
  if (!fValue.IsSet)
    fValue = TParameterValue(fDefinition.ValueType);
  switch (fDefinition.ValueType) {
    case TParameterValueType::pvtInteger:
      pcMain->setCurrentWidget(tsInteger);
      edValueInteger->setText(QString::number(fValue.ToInteger()));
      break;
    case TParameterValueType::pvtFloat:
      pcMain->setCurrentWidget(tsFloat);
      edValueFloat->setText(fLocale.toString(fValue.ToFloat(), 'g', QLocale::FloatingPointShortest));
      break;
    case TParameterValueType::pvtBoolean:
      pcMain->setCurrentWidget(tsBoolean);
      (fValue.ToBoolean() ? rbTrue : rbFalse)->setChecked(true);
      break;
    case TParameterValueType::pvtString: {
      pcMain->setCurrentWidget(tsString);
      fStringPicklist = LinesOf(fDefinition.StringPickList);
      QHash<QString, QString> captions;
      for (const QString& line : LinesOf(fDefinition.CaptionMapping))
        if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals >= 0 && !captions.contains(line.left(equals)))
          captions.insert(line.left(equals), line.mid(equals + 1));
      for (const QString& line : fStringPicklist)
        fPicklistCaptions << (captions.contains(line) ? QStringLiteral("%1 - %2").arg(line, captions.value(line)) : line);
      btnStringPicklistPick->setVisible(!fStringPicklist.isEmpty());
      edValueString->setText(ToQString(fValue.ToString()));
      edValueStringChange();
      break;
    }
    case TParameterValueType::pvtTrigger: break;
  }
  fFirstShow = true;
}

void TEditParameterValueForm::showEvent(QShowEvent* iEvent)
{
  QDialog::showEvent(iEvent);
  if (!fFirstShow)
    return;
  fFirstShow = false;
  QWidget* page = pcMain->currentWidget();
  if (page == tsInteger)
    edValueInteger->setFocus();
  else if (page == tsFloat)
    edValueFloat->setFocus();
  else if (page == tsString)
    edValueString->setFocus();
  else if (page == tsBoolean)
    (rbTrue->isChecked() ? rbTrue : rbFalse)->setFocus();
}

int TEditParameterValueForm::PicklistIndexOfName(const QString& iName) const
{
  for (int index = 0; index < fStringPicklist.size(); ++index)
    if (NamePart(fStringPicklist[index]) == iName)
      return index;
  return -1;
}

void TEditParameterValueForm::edValueStringChange()
{
  const int index = PicklistIndexOfName(edValueString->text());
  lblStringPicklistValue->setText(index < 0 ? QString() : fStringPicklist[index].section(QLatin1Char('='), 1));
}

void TEditParameterValueForm::btnStringPicklistPickClick()
{
  int index = PicklistIndexOfName(edValueString->text());
  if (ShowSelectSingleItemWithDefault(QStringLiteral("Select Value"), fPicklistCaptions, index, QString()))
    edValueString->setText(fStringPicklist[index]);
}

TEditParameterValueForm::TReadResult TEditParameterValueForm::ReadValue() const
{
  QWidget* page = pcMain->currentWidget();
  if (page == tsInteger) {
    const QString text = edValueInteger->text();
    bool ok = false;
    const qlonglong number = fLocale.toLongLong(text, &ok);
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
      return {std::nullopt, QStringLiteral("'%1' is not a valid integer value").arg(text)};
    return {TParameterValue(int64_t(number)), {}};
  }
  if (page == tsFloat) {
    const QString text = edValueFloat->text();
    bool ok = false;
    const double number = fLocale.toDouble(text, &ok);
    if (!ok)
      return {std::nullopt, QStringLiteral("'%1' is not a valid floating point value").arg(text)};
    return {TParameterValue(number), {}};
  }
  if (page == tsBoolean)
    return {TParameterValue(rbTrue->isChecked()), {}};
  if (page == tsString)
    return {TParameterValue(edValueString->text().toStdString()), {}};
  return {fValue, {}};
}

void TEditParameterValueForm::btnOkClick()
{
  const TReadResult result = ReadValue();
  if (!result.Value) {
    QMessageBox::warning(this, windowTitle(), result.Error);
    return;
  }
  if (pcMain->currentWidget() != tsTrigger)
    fValue.Assign(*result.Value);
  accept();
}
