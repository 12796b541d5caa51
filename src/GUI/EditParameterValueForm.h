#pragma once

#include "Classes/ParameterValue.h"

#include <QDialog>
#include <QLocale>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

// "Set Parameter Value": the operator types a new value for one parameter on the page of the
// definition's value type. A number that cannot be read is reported and the dialog stays open,
// so that no value the operator did not type is ever sent.
class TEditParameterValueForm : public QDialog {
  Q_OBJECT

public:
  // Edits with a definition of the value's own type, without pick list or captions.
  TEditParameterValueForm(QWidget* iParent, const TParameterValue& iValue);
  TEditParameterValueForm(QWidget* iParent, const TParameterValue& iValue,
                          const TParameterValueDefinition& iDefinition);

  // The edited value after OK.
  const TParameterValue& Value() const { return fValue; }

  // The value the page shows, or the text that says why it cannot be read.
  struct TReadResult {
    std::optional<TParameterValue> Value;
    QString Error;
  };
  TReadResult ReadValue() const;

protected:
  void showEvent(QShowEvent* iEvent) override;

private:
  void FormCreate();
  QWidget* CreateNumberPage(QLineEdit*& oEdit, const char* iName);
  QWidget* CreateBooleanPage();
  QWidget* CreateStringPage();
  QWidget* CreateTriggerPage();
  void edValueStringChange();
  void btnStringPicklistPickClick();
  void btnOkClick();
  // The value part (after "=") of the pick-list line whose name part is iName; empty for none.
  int PicklistIndexOfName(const QString& iName) const;

  TParameterValue fValue;
  TParameterValueDefinition fDefinition;
  QStringList fStringPicklist;
  QStringList fPicklistCaptions;
  bool fFirstShow = true;
  QLocale fLocale;  // the operator's, without group separators

  QStackedWidget* pcMain = nullptr;
  QWidget* tsInteger = nullptr;
  QWidget* tsFloat = nullptr;
  QWidget* tsBoolean = nullptr;
  QWidget* tsString = nullptr;
  QWidget* tsTrigger = nullptr;
  QLineEdit* edValueInteger = nullptr;
  QLineEdit* edValueFloat = nullptr;
  QRadioButton* rbTrue = nullptr;
  QRadioButton* rbFalse = nullptr;
  QLineEdit* edValueString = nullptr;
  QPushButton* btnStringPicklistPick = nullptr;
  QLabel* lblStringPicklistValue = nullptr;
  QPushButton* btnTrigger = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
