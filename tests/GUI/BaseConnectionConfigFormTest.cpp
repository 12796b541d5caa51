/*
 * Tests the connection dialogs through their registry, with no person at the screen. The fixture
 * registers fake types, clears their stored dialog state and opens a form for a configuration
 * object. Tests then set the controls by object name and click OK through ClickOk, which also
 * reads and closes a message box. What they compare is the configuration object, the ini file and
 * the static Extra, which together hold all that a dialog is expected to load and store.
 */
#include "GUI/BaseConnectionConfigForm.h"

#include "Classes/BaseTCPConnection.h"
#include "Classes/Engine.h"
#include "Classes/FakeConnection.h"
#include "Classes/Globals.h"
#include "Classes/PersistentStorage.h"
#include "GUI/Control.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// 2008 is the port a fresh object starts with; the registry test reads it back from edPort.
class TFakeTCPConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "FakeTCP";
  static constexpr std::string_view ClassDescriptionAttribute = "Fake TCP Device";
  TFakeTCPConfigData() : TBaseTCPConnectionConfigData(GetClassConfig<TFakeTCPConfigData>(), 2008) {}
};

// Another TCP type, for what is kept per type.
class TOtherTCPConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "OtherTCP";
  TOtherTCPConfigData() : TBaseTCPConnectionConfigData(GetClassConfig<TOtherTCPConfigData>(), 80) {}
};

// A type's own dialog: a second page whose edit its DoLoad fills and its DoSave reads back.
class TFakeTCPConfigForm : public TBaseTCPConnectionConfigForm {
public:
  TFakeTCPConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew)
      : TBaseTCPConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
  {
    // Added by the derived constructor, after the base one has built pcMain, so it comes behind
    // the inherited pages. The tab widget owns the edit.
    edExtra = new QLineEdit(pcMain);
    edExtra->setObjectName(QStringLiteral("edExtra"));
    pcMain->addTab(edExtra, QStringLiteral("Extra"));
  }

  // Stands in for data of the type's own. Being static it outlives the dialogs and the tests, so a
  // test that checks it sets it before opening a form.
  static inline std::string Extra;
  std::vector<QSize> SizesAtFirstShow;  // one entry per AfterFirstShow

protected:
  // Records the size seen by the hook, so one vector shows both how often it ran and whether the
  // placement was restored by then.
  void AfterFirstShow() override { SizesAtFirstShow.push_back(size()); }
  void DoLoad() override
  {
    TBaseTCPConnectionConfigForm::DoLoad();
    edExtra->setText(QString::fromStdString(Extra));
  }
  void DoSave() override
  {
    // The base class goes first: if it refuses the input by throwing, Extra keeps its old value.
    TBaseTCPConnectionConfigForm::DoSave();
    Extra = edExtra->text().toStdString();
  }

private:
  QLineEdit* edExtra = nullptr;
};

QStringList ItemsOf(QComboBox& iCombo)
{
  QStringList items;
  for (int i = 0; i < iCombo.count(); ++i)
    items << iCombo.itemText(i);
  return items;
}

// Clicks OK and returns the text of the message box it shows, if any (the box is closed).
std::optional<QString> ClickOk(QWidget& iForm)
{
  std::optional<QString> reported;
  QTimer poll;  // ends with the click, so that it never meets a later dialog
  // A modal box runs an event loop inside click(), so code after the click could not close it. The
  // timer fires within that loop, reads the text and rejects the box, which lets click() return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      reported = box->text();
      box->reject();
    }
  });
  poll.start(10);
  // When no box opens, the click returns without the timer having found one, and the result stays
  // empty.
  Control<QPushButton>(iForm, "btnOk").click();
  return reported;
}

// An engine over a fresh data folder with connections of the given locations and groups.
class BaseConnectionConfigFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A static initialiser runs once in the process, although SetUp runs before each test, so the
    // types are not registered again.
    static const bool registered = [] {
      TBaseConnectionConfigForm::Register<TFakeTCPConfigData, TFakeTCPConfigForm>();
      TBaseConnectionConfigForm::Register<TFakeTCPConfigData, TBaseTCPConnectionConfigForm>();  // the first one counts
      TBaseConnectionConfigForm::Register<TOtherTCPConfigData, TFakeTCPConfigForm>();
      return true;
    }();
    (void)registered;
    // Page and placement saved by an earlier test would otherwise decide which page a form opens
    // on here.
    for (const char* type : {"FakeTCP", "OtherTCP", "FakeDevice"})
      IniFile().EraseSection(std::string("ConnectionConfig_") + type);
  }

  void AddConnection(const std::string& iID, const std::string& iLocation, const std::string& iGroup)
  {
    fEngine.AddConnection(NewPersistentObject()
                              ->SetString("ID", iID)
                              ->SetString("Type", "FakeDevice")
                              ->SetString("Location", iLocation)
                              ->SetString("Group", iGroup));
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open(TBaseConnectionConfigData& ioConfigData, bool iIsNew = false)
  {
    // The form gets no parent, so the returned pointer is its sole owner.
    return TBaseConnectionConfigForm::FindFormClass(ioConfigData.GetTypeID())(nullptr, fEngine, ioConfigData, iIsNew);
  }

  // Declared before the engine, which is given its path, and therefore removed after the engine is
  // gone.
  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
};

}  // namespace

// A type with a registered dialog gets that one, and a type without gets the base dialog. The
// second registration for FakeTCP in SetUp names the plain TCP dialog, so finding edExtra also
// shows that the first one won.
TEST_F(BaseConnectionConfigFormTest, RegistryGivesTheTypesDialogElseTheBaseOne)
{
  TFakeTCPConfigForm::Extra = "from the type";
  TFakeTCPConfigData tcpConfig;
  const auto tcpForm = Open(tcpConfig);
  // The type's own DoLoad ran through the factory, after the inherited ones.
  EXPECT_EQ(Control<QLineEdit>(*tcpForm, "edExtra").text(), "from the type");
  EXPECT_EQ(Control<QLineEdit>(*tcpForm, "edPort").text(), "2008");
  EXPECT_EQ(Control<QTabWidget>(*tcpForm, "pcMain").count(), 2);

  // A type without a dialog of its own gets the "General" page only, and OK stores it.
  TFakeConnectionConfigData plainConfig;
  const auto plainForm = Open(plainConfig);
  EXPECT_EQ(Control<QTabWidget>(*plainForm, "pcMain").count(), 1);
  // The network group belongs to the TCP dialog, so its absence shows that the plain base form was
  // made.
  EXPECT_EQ(plainForm->findChild<QWidget*>("gbNetwork"), nullptr);
  Control<QLineEdit>(*plainForm, "edID").setText("plain");
  // nullopt means that OK raised no message box.
  EXPECT_EQ(ClickOk(*plainForm), std::nullopt);
  EXPECT_EQ(plainForm->result(), QDialog::Accepted);
  EXPECT_EQ(plainConfig.ID, "plain");

  // A TCP dialog refuses a configuration object that is not TCP data.
  EXPECT_THROW(TBaseConnectionConfigForm::CreateForm<TBaseTCPConnectionConfigForm>(nullptr, fEngine, plainConfig, false),
               std::bad_cast);
}

// Loads each field, edits them all, then shows on one and the same form that Cancel leaves the
// configuration alone and OK writes it.
TEST_F(BaseConnectionConfigFormTest, LoadsAndStoresEveryFieldAsTyped)
{
  TFakeTCPConfigData config;
  config.ID = "mixer";
  config.Description = "Main desk";
  config.Location = "Studio";
  config.Group = "News";
  config.DebugLog = true;
  config.Host = "10.0.0.5";
  config.Port = 2010;
  TFakeTCPConfigForm::Extra = "one";
  const auto form = Open(config);
  EXPECT_EQ(Control<QLineEdit>(*form, "edID").text(), "mixer");
  EXPECT_EQ(Control<QLineEdit>(*form, "edDescription").text(), "Main desk");
  EXPECT_EQ(Control<QComboBox>(*form, "cbLocation").currentText(), "Studio");
  EXPECT_EQ(Control<QComboBox>(*form, "cbGroup").currentText(), "News");
  EXPECT_TRUE(Control<QCheckBox>(*form, "cbDebugLog").isChecked());
  EXPECT_EQ(Control<QLineEdit>(*form, "edHost").text(), "10.0.0.5");
  EXPECT_EQ(Control<QLineEdit>(*form, "edPort").text(), "2010");

  // The blanks here and below are deliberate: they have to arrive in the configuration untrimmed.
  Control<QLineEdit>(*form, "edID").setText(" mixer 2 ");
  Control<QLineEdit>(*form, "edDescription").setText(" ");
  Control<QComboBox>(*form, "cbLocation").setEditText(" Annex");
  Control<QComboBox>(*form, "cbGroup").setEditText("");
  Control<QCheckBox>(*form, "cbDebugLog").setChecked(false);
  Control<QLineEdit>(*form, "edHost").setText("console.local");
  auto& port = Control<QLineEdit>(*form, "edPort");
  port.clear();
  // Sent as key events, because setText would get round the filter on typing. The letter and the
  // minus sign are dropped, which leaves 401.
  QTest::keyClicks(&port, "4a0-1");  // digits only
  EXPECT_EQ(port.text(), "401");
  Control<QLineEdit>(*form, "edExtra").setText("two");

  // Cancel stores nothing.
  Control<QPushButton>(*form, "btnCancel").click();
  EXPECT_EQ(form->result(), QDialog::Rejected);
  // A few fields stand for the rest: one of the base dialog, one of the TCP dialog and one of the
  // type's own.
  EXPECT_EQ(config.ID, "mixer");
  EXPECT_EQ(config.Port, 2010);
  EXPECT_EQ(TFakeTCPConfigForm::Extra, "one");

  // Cancel has closed the form but its controls keep the edits, so OK can now store them without
  // typing them again.
  EXPECT_EQ(ClickOk(*form), std::nullopt);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(config.ID, " mixer 2 ");
  EXPECT_EQ(config.Description, " ");
  EXPECT_EQ(config.Location, " Annex");
  EXPECT_EQ(config.Group, "");
  EXPECT_FALSE(config.DebugLog);
  EXPECT_EQ(config.Host, "console.local");
  EXPECT_EQ(config.Port, 401);
  EXPECT_EQ(TFakeTCPConfigForm::Extra, "two");
}

// Runs OK over a table of inputs and checks the message, whether the form stays open and whether
// the configuration was touched.
TEST_F(BaseConnectionConfigFormTest, InvalidInputIsReportedAndTheDialogStaysOpen)
{
  struct TCase {
    const char* Name;
    QString ID;
    QString Port;
    // Empty when the input is valid and OK is expected to close the form.
    std::optional<QString> Message;
  };
  // The third port is beyond 2147483647, the largest 32-bit integer. The last case shows that an
  // ID of blanks is not taken as empty.
  const std::vector<TCase> cases = {
      {"empty ID", "", "2008", "ID must not be empty."},
      {"empty port", "mixer", "", "'' is not a valid integer value"},
      {"port beyond the integer range", "mixer", "99999999999", "'99999999999' is not a valid integer value"},
      {"ID of blanks", "  ", "2009", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeTCPConfigData config;
    // Differs from each port in the table, so a value stored by mistake would show.
    config.Port = 1;
    const auto form = Open(config);
    // Shown first, because whether the form is still visible is part of the check.
    form->show();
    Control<QLineEdit>(*form, "edID").setText(c.ID);
    // QLineEdit applies its validator to typed input, not to setText, so these texts reach the
    // check made by OK.
    Control<QLineEdit>(*form, "edPort").setText(c.Port);
    EXPECT_EQ(ClickOk(*form), c.Message);
    if (c.Message) {
      EXPECT_TRUE(form->isVisible());
      EXPECT_NE(form->result(), QDialog::Accepted);
      // Holds for the empty ID as well, where the port itself was valid: one bad field keeps the
      // others from being stored.
      EXPECT_EQ(config.Port, 1);
    } else {
      EXPECT_FALSE(form->isVisible());
      EXPECT_EQ(form->result(), QDialog::Accepted);
      EXPECT_EQ(config.ID, c.ID.toStdString());
      EXPECT_EQ(config.Port, c.Port.toInt());
    }
  }
}

// Saves the state with one form, reads it with a second of the same type, then shows that neither
// a new connection nor another type takes over the page.
TEST_F(BaseConnectionConfigFormTest, PageAndPlacementAreKeptPerTypeAndANewConnectionStartsOnTheFirstPage)
{
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  TFakeTCPConfigData first;
  {
    // The block destroys the form before the ini file is read and the second form opens.
    const auto form = Open(first);
    EXPECT_EQ(Control<QTabWidget>(*form, "pcMain").currentIndex(), 0);
    form->show();
    // Placed relative to the primary screen, so that the rectangle lies on it wherever that screen
    // begins.
    form->setGeometry(screen.left() + 20, screen.top() + 30, 500, 520);
    Control<QTabWidget>(*form, "pcMain").setCurrentIndex(1);
  }
  // The default of -1 is no valid page, so a missing entry cannot pass for a saved one.
  EXPECT_EQ(IniFile().ReadInteger("ConnectionConfig_FakeTCP", "ActiveTab", -1), 1);

  TFakeTCPConfigData second;
  const auto form = Open(second);
  EXPECT_EQ(Control<QTabWidget>(*form, "pcMain").currentIndex(), 1);
  form->show();
  // Hiding and showing again gives the hook a second chance to run; the single entry expected
  // below shows that it did not.
  form->hide();
  form->show();
  // The hook ran once, after the placement was restored.
  EXPECT_EQ(dynamic_cast<TFakeTCPConfigForm&>(*form).SizesAtFirstShow, std::vector<QSize>({QSize(500, 520)}));

  // Page 1 is still stored for this type, so starting on page 0 comes from the new-connection
  // flag.
  const auto added = Open(second, true);
  EXPECT_EQ(Control<QTabWidget>(*added, "pcMain").currentIndex(), 0);

  // Another type with the same dialog class has a section of its own.
  TOtherTCPConfigData other;
  const auto otherForm = Open(other);
  // Two pages show that a second one could have been chosen, so index 0 means that nothing was
  // taken over from FakeTCP.
  EXPECT_EQ(Control<QTabWidget>(*otherForm, "pcMain").count(), 2);
  EXPECT_EQ(Control<QTabWidget>(*otherForm, "pcMain").currentIndex(), 0);
}

// The lists are gathered from the engine's connections and begin with an empty item.
TEST_F(BaseConnectionConfigFormTest, LocationAndGroupOfferTheDistinctValuesSorted)
{
  TFakeConnectionConfigData config;
  config.Location = "Custom";
  // An empty location and group must not add a second empty item to the lists.
  AddConnection("a", "", "");
  {
    const auto form = Open(config);
    EXPECT_EQ(ItemsOf(Control<QComboBox>(*form, "cbLocation")), QStringList({""}));
    EXPECT_EQ(ItemsOf(Control<QComboBox>(*form, "cbGroup")), QStringList({""}));
  }

  // Values that differ in case alone count as one, in the spelling met first: "Studio B" and
  // "news" stay, "studio b" and "News" go. The order ignores case too, since by character code
  // "Sport" would come before "news".
  AddConnection("b", "Studio B", "news");
  AddConnection("c", "studio b", "Sport");
  AddConnection("d", "Annex", "");
  AddConnection("e", "", "News");
  const auto form = Open(config);
  auto& location = Control<QComboBox>(*form, "cbLocation");
  EXPECT_EQ(ItemsOf(location), QStringList({"", "Annex", "Studio B"}));
  EXPECT_EQ(ItemsOf(Control<QComboBox>(*form, "cbGroup")), QStringList({"", "news", "Sport"}));
  // The configuration's own value is shown although no connection uses it and the list does not
  // offer it.
  EXPECT_EQ(location.currentText(), "Custom");
}

// The caption is made of a fixed text, the type's description and the ID.
TEST_F(BaseConnectionConfigFormTest, CaptionFollowsTheIDAtEveryKeystroke)
{
  TFakeConnectionConfigData config;
  config.ID = "desk";
  const auto form = Open(config, true);
  EXPECT_EQ(form->windowTitle(), "Edit Connection - Fake Device - desk");
  // Puts a foreign title in place, so the next check shows that a keystroke rebuilds the whole
  // caption and not just its end.
  form->setWindowTitle("Add Connection");
  auto& id = Control<QLineEdit>(*form, "edID");
  id.clear();
  QTest::keyClick(&id, Qt::Key_A);
  EXPECT_EQ(form->windowTitle(), "Edit Connection - Fake Device - a");
  // A second key, checked by itself, shows that the caption does not wait for the edit to lose the
  // focus.
  QTest::keyClick(&id, Qt::Key_B);
  EXPECT_EQ(form->windowTitle(), "Edit Connection - Fake Device - ab");
}
