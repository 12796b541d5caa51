#include "GUI/EditParameterValueForm.h"

#include "GUI/Control.h"
#include "ModalDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <optional>

namespace {

// The operator's locale for one test.
class LocaleScope {
public:
  explicit LocaleScope(const QLocale& iLocale) { QLocale::setDefault(iLocale); }
  ~LocaleScope() { QLocale::setDefault(fSaved); }

private:
  QLocale fSaved;
};

QString PageName(QWidget& iForm) { return Control<QStackedWidget>(iForm, "pcMain").currentWidget()->objectName(); }

}  // namespace

TEST(EditParameterValueFormTest, ReadsTheTypedTextOrRefusesIt)
{
  struct TCase {
    const char* Name;
    QLocale Locale;
    TParameterValueDefinition Definition;
    TParameterValue Start;
    const char* Page;
    const char* Edit;
    QString Shown;
    QString Typed;
    std::optional<TParameterValue> Expected;  // none: refused
  };
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const TCase cases[] = {
      {"integer", english, TParameterValueDefinition::NewInteger(), TParameterValue(int64_t(7)), "tsInteger",
       "edValueInteger", "7", "-42", TParameterValue(int64_t(-42))},
      {"integer not known opens with 0", english, TParameterValueDefinition::NewInteger(), TParameterValue(),
       "tsInteger", "edValueInteger", "0", "12", TParameterValue(int64_t(12))},
      {"integer letters", english, TParameterValueDefinition::NewInteger(), TParameterValue(), "tsInteger",
       "edValueInteger", "0", "abc", std::nullopt},
      {"integer beyond 32 bits", english, TParameterValueDefinition::NewInteger(), TParameterValue(int64_t(1)),
       "tsInteger", "edValueInteger", "1", "2147483648", std::nullopt},
      {"integer group separator", english, TParameterValueDefinition::NewInteger(), TParameterValue(int64_t(1)),
       "tsInteger", "edValueInteger", "1", "1,000", std::nullopt},
      {"float with decimal comma", german, TParameterValueDefinition::NewFloat(), TParameterValue(1.5), "tsFloat",
       "edValueFloat", "1,5", "2,25", TParameterValue(2.25)},
      {"float with decimal point", english, TParameterValueDefinition::NewFloat(), TParameterValue(1.5), "tsFloat",
       "edValueFloat", "1.5", "-0.125", TParameterValue(-0.125)},
      {"float large shown without groups", english, TParameterValueDefinition::NewFloat(), TParameterValue(12345.5),
       "tsFloat", "edValueFloat", "12345.5", "12345.5", TParameterValue(12345.5)},
      {"float point under a comma locale", german, TParameterValueDefinition::NewFloat(), TParameterValue(1.5),
       "tsFloat", "edValueFloat", "1,5", "2.25", std::nullopt},
      {"float empty", english, TParameterValueDefinition::NewFloat(), TParameterValue(1.5), "tsFloat",
       "edValueFloat", "1.5", "", std::nullopt},
      {"string", english, TParameterValueDefinition::NewString(), TParameterValue("Studio"), "tsString",
       "edValueString", "Studio", "On Air 2", TParameterValue("On Air 2")},
      {"integer value on the string page", english, TParameterValueDefinition::NewString(),
       TParameterValue(int64_t(5)), "tsString", "edValueString", "5", "17", TParameterValue(int64_t(17))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LocaleScope locale(c.Locale);
    TEditParameterValueForm form(nullptr, c.Start, c.Definition);
    EXPECT_EQ(PageName(form), c.Page);
    auto& edit = Control<QLineEdit>(form, c.Edit);
    EXPECT_EQ(edit.text(), c.Shown);
    edit.setText(c.Typed);
    const TEditParameterValueForm::TReadResult result = form.ReadValue();
    ASSERT_EQ(result.Value.has_value(), c.Expected.has_value()) << result.Error.toStdString();
    if (!c.Expected) {
      EXPECT_FALSE(result.Error.isEmpty());
      continue;
    }
    // OK assigns the value into the start value's own type.
    Control<QPushButton>(form, "btnOk").click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.Value().IsSet);
    EXPECT_EQ(form.Value().ValueType, c.Start.IsSet ? c.Start.ValueType : c.Definition.ValueType);
    EXPECT_TRUE(form.Value().Equals(*c.Expected)) << form.Value().ToCaption();
  }
}

TEST(EditParameterValueFormTest, AnUnreadableNumberIsReportedAndTheDialogStaysOpen)
{
  TEditParameterValueForm form(nullptr, TParameterValue(int64_t(3)), TParameterValueDefinition::NewInteger());
  form.show();
  Control<QLineEdit>(form, "edValueInteger").setText("three");
  QString reported;
  WhenModalDialogShows([&](QDialog& iBox) {
    if (auto* box = qobject_cast<QMessageBox*>(&iBox))
      reported = box->text();
    iBox.reject();
  });
  Control<QPushButton>(form, "btnOk").click();
  EXPECT_EQ(reported, "'three' is not a valid integer value");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(form.Value().IntegerValue, 3);
}

TEST(EditParameterValueFormTest, BooleanPageChecksTheValueAndReturnsTheChoice)
{
  TEditParameterValueForm form(nullptr, TParameterValue(true));
  EXPECT_EQ(PageName(form), "tsBoolean");
  EXPECT_TRUE(Control<QRadioButton>(form, "rbTrue").isChecked());
  Control<QRadioButton>(form, "rbFalse").setChecked(true);
  Control<QPushButton>(form, "btnOk").click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.Value().Equals(TParameterValue(false)));
}

TEST(EditParameterValueFormTest, TriggerReturnsTheUnchangedValue)
{
  for (const char* button : {"btnTrigger", "btnOk"}) {
    TEditParameterValueForm form(nullptr, TParameterValue::NewTrigger(), TParameterValueDefinition::NewTrigger());
    EXPECT_EQ(PageName(form), "tsTrigger");
    Control<QPushButton>(form, button).click();
    EXPECT_EQ(form.result(), QDialog::Accepted) << button;
    EXPECT_EQ(form.Value().ValueType, TParameterValueType::pvtTrigger);
  }
}

TEST(EditParameterValueFormTest, PickListOffersCaptionsAndShowsTheValuePart)
{
  TParameterValueDefinition withoutList = TParameterValueDefinition::NewString();
  TEditParameterValueForm plain(nullptr, TParameterValue("x"), withoutList);
  EXPECT_TRUE(Control<QPushButton>(plain, "btnStringPicklistPick").isHidden());

  TParameterValueDefinition definition = TParameterValueDefinition::NewString();
  definition.StringPickList = "A=first\nB=second\nC\n";
  definition.CaptionMapping = "C=Third line\n";
  TEditParameterValueForm form(nullptr, TParameterValue("B"), definition);
  EXPECT_FALSE(Control<QPushButton>(form, "btnStringPicklistPick").isHidden());
  EXPECT_EQ(Control<QLabel>(form, "lblStringPicklistValue").text(), "second");

  QStringList offered;
  WhenModalDialogShows([&](QDialog& iDialog) {
    EXPECT_EQ(iDialog.windowTitle(), "Select Value");
    auto* list = iDialog.findChild<QListWidget*>("lbItems");
    for (int row = 0; row < list->count(); ++row)
      offered << list->item(row)->text();
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(2);
    iDialog.findChild<QPushButton*>("btnOk")->click();
  });
  Control<QPushButton>(form, "btnStringPicklistPick").click();
  EXPECT_EQ(offered, QStringList({"A=first", "B=second", "C - Third line"}));
  EXPECT_EQ(Control<QLineEdit>(form, "edValueString").text(), "C");
  EXPECT_EQ(Control<QLabel>(form, "lblStringPicklistValue").text(), "");
}
