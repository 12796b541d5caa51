// How an operator finds the fields of every connection type's dialog: by keyboard (the focus starts
// in the first field), through a screen reader (every field has a name of its own) and by eye (the
// fields of a page's group boxes start at one x).

#include "Classes/Engine.h"
#include "Classes/Globals.h"
#include "Classes/TypeRegistry.h"
#include "GUI/BaseConnectionConfigForm.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class ConfigFormFieldsTest : public ::testing::Test {
protected:
  ConfigFormFieldsTest()
  {
    RegisterBuiltinConnectionTypes();
    RegisterBuiltinForms();
  }

  // The dialog of the type, shown and active, for a new connection or an existing one.
  std::unique_ptr<TBaseConnectionConfigForm> Open(const TConnectionTypeInfo& iType, bool iIsNew = true)
  {
    fConfigData = iType.ConfigDataClass();
    auto form = TBaseConnectionConfigForm::FindFormClass(iType.ID)(nullptr, fEngine, *fConfigData, iIsNew);
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get())) << iType.ID;
    return form;
  }

  static QTabWidget& Pages(QWidget& iForm) { return Control<QTabWidget>(iForm, "pcMain"); }

  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  std::unique_ptr<TBaseConnectionConfigData> fConfigData;
};

// A control the operator types or picks a value in (buttons and check boxes show their caption).
bool IsEntryField(const QWidget& iWidget)
{
  return qobject_cast<const QLineEdit*>(&iWidget) || qobject_cast<const QComboBox*>(&iWidget) ||
         qobject_cast<const QAbstractSpinBox*>(&iWidget) || qobject_cast<const QAbstractScrollArea*>(&iWidget);
}

// Whether the widget is a part of another control (a combo box's edit and list, a grid's header).
bool IsPartOfAControl(const QWidget& iWidget, const QWidget& iPage)
{
  for (const QWidget* parent = iWidget.parentWidget(); parent && parent != &iPage; parent = parent->parentWidget())
    if (IsEntryField(*parent))
      return true;
  return false;
}

// The entry fields of a page.
std::vector<QWidget*> EntryFieldsOf(QWidget& iPage)
{
  std::vector<QWidget*> fields;
  for (QWidget* widget : iPage.findChildren<QWidget*>())
    if (IsEntryField(*widget) && !IsPartOfAControl(*widget, iPage))
      fields.push_back(widget);
  return fields;
}

// What a screen reader says a field is. On Linux Qt gives a combo box's current value as its name
// and its label through the "labelled by" relation, which a screen reader reads first.
QString SpokenName(QWidget& iField)
{
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&iField);
  if (!field)
    return {};
  if (field->role() == QAccessible::ComboBox) {
    const auto labels = field->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
  }
  return field->text(QAccessible::Name);
}

// The titles of the group boxes around a field that hold other fields too: a name taken from one
// of them says where the field is, not what it is.
std::set<QString> SharedGroupTitlesAround(QWidget& iField)
{
  std::set<QString> titles;
  for (QWidget* parent = iField.parentWidget(); parent; parent = parent->parentWidget())
    if (auto* group = qobject_cast<QGroupBox*>(parent); group && EntryFieldsOf(*group).size() > 1)
      titles.insert(group->title());
  return titles;
}

std::string Name(const QWidget& iWidget) { return iWidget.objectName().toStdString(); }

TEST_F(ConfigFormFieldsTest, EveryDialogOpensWithTheFocusInTheFirstFieldOfThePageShown)
{
  const std::vector<TConnectionTypeInfo> types = TConnectionTypeRegistry::GetConnectionTypes();
  ASSERT_EQ(types.size(), 19u);
  for (const TConnectionTypeInfo& type : types) {
    auto form = Open(type);
    ASSERT_NE(QApplication::focusWidget(), nullptr) << type.ID;
    EXPECT_EQ(Name(*QApplication::focusWidget()), "edID") << type.ID;
    QTest::keyClicks(QApplication::focusWidget(), "studio-1");
    EXPECT_EQ(Control<QLineEdit>(*form, "edID").text(), "studio-1") << type.ID;
  }

  // Editing reopens the page shown last; the focus starts on that page.
  struct TCase {
    const char* Type;
    int Page;
    const char* FirstField;
  };
  for (const TCase& c : {TCase{"MQTT", 1, "memSubscribedTopics"}, TCase{"LWRP", 1, "vstLevelDetect"},
                         TCase{"DHDECP", 1, "vstLogics"}}) {
    IniFile().WriteInteger(std::string("ConnectionConfig_") + c.Type, "ActiveTab", c.Page);
    auto form = Open(TConnectionTypeRegistry::GetConnectionTypeInfo(c.Type), false);
    EXPECT_EQ(Pages(*form).currentIndex(), c.Page) << c.Type;
    ASSERT_NE(QApplication::focusWidget(), nullptr) << c.Type;
    EXPECT_EQ(Name(*QApplication::focusWidget()), c.FirstField) << c.Type;
  }
}

TEST_F(ConfigFormFieldsTest, EveryFieldOfEveryDialogIsSpokenByANameOfItsOwn)
{
  for (const TConnectionTypeInfo& type : TConnectionTypeRegistry::GetConnectionTypes()) {
    auto form = Open(type);
    for (QWidget* field : EntryFieldsOf(Pages(*form))) {
      const QString name = SpokenName(*field);
      EXPECT_FALSE(name.isEmpty()) << type.ID << " " << Name(*field);
      EXPECT_EQ(SharedGroupTitlesAround(*field).count(name), 0u)
          << type.ID << " " << Name(*field) << " is read by its group's title \"" << name.toStdString() << "\"";
    }
  }

  // Fields whose labels stand beside them in ways the layouts do not tie by themselves: a label
  // made apart from its row, a row of two fields, a check box as a row's label, a grid of counts.
  const std::map<std::string, std::map<std::string, std::string>> labels = {
      {"DHDECP", {{"cbLevelNotification", "Fader level notification:"}, {"edKeepaliveLogic", "Keeaplive Logic:"}}},
      {"EmberPlusConsumer", {{"cbMatrixSupport", "Matrix Support:"}}},
      {"MQTT", {{"edPort", "Port:"}, {"memSubscribedTopics", "Subscribed Topics"}}},
      {"IOWarrior", {{"edVendorID", "Vendor/Product ID:"}, {"edProductID", "Vendor/Product ID:"}}},
      {"HTTPClient", {{"cbParseMode", "Parse Mode:"}}},
      {"Barionet", {{"edUDPPort", "Use UDP with local port:"}, {"edIORelay", "Relays:"}}},
      {"MidiInput", {{"cbDeviceIndex", "MIDI Device"}}},
  };
  for (const auto& [type, fields] : labels) {
    auto form = Open(TConnectionTypeRegistry::GetConnectionTypeInfo(type));
    for (const auto& [field, label] : fields)
      EXPECT_EQ(SpokenName(Control<QWidget>(*form, field.c_str())).toStdString(), label) << type << " " << field;
  }
}

// Where the field column of a form or grid layout starts, in the page's coordinates; a grid's
// first column holds its labels.
std::vector<int> FieldColumnsOf(QWidget& iPage)
{
  std::vector<int> columns;
  for (QFormLayout* form : iPage.findChildren<QFormLayout*>())
    for (int row = 0; row < form->rowCount(); ++row)
      if (QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole); field && !form->itemAt(row, QFormLayout::SpanningRole))
        columns.push_back(form->parentWidget()->mapTo(&iPage, field->geometry().topLeft()).x());
  for (QGridLayout* grid : iPage.findChildren<QGridLayout*>())
    columns.push_back(grid->parentWidget()->mapTo(&iPage, grid->cellRect(0, 1).topLeft()).x());
  return columns;
}

TEST_F(ConfigFormFieldsTest, TheFieldsOfAllGroupBoxesOfAPageStartAtOneX)
{
  for (const TConnectionTypeInfo& type : TConnectionTypeRegistry::GetConnectionTypes()) {
    auto form = Open(type);
    QTabWidget& pages = Pages(*form);
    for (int page = 0; page < pages.count(); ++page) {
      pages.setCurrentIndex(page);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      const std::vector<int> columns = FieldColumnsOf(*pages.widget(page));
      EXPECT_EQ(std::set<int>(columns.begin(), columns.end()).size(), columns.empty() ? 0u : 1u)
          << type.ID << " page " << pages.tabText(page).toStdString() << ": " << ::testing::PrintToString(columns);
    }
  }
  // The two dialogs whose columns were furthest apart, to look at.
  for (const char* type : {"DHDECP", "HTTPClient"}) {
    auto form = Open(TConnectionTypeRegistry::GetConnectionTypeInfo(type));
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/ConfigFormColumns-%1.png").arg(type);
    ASSERT_TRUE(form->grab().save(path));
    std::cout << type << " dialog screenshot: " << path.toStdString() << std::endl;
  }
}

}  // namespace
