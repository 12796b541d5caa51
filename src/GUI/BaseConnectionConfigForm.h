#pragma once

#include "Classes/TypeRegistry.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class TBaseConnectionConfigData;
class TEngine;

// "Edit Connection": the modal dialog that edits a connection's configuration object in place. The
// base shows the "General" page every type shares; a connection type derives its dialog from one
// of the bases here, adds pages or controls in its constructor and extends DoLoad and DoSave
// (each calling the inherited one first). A type registers its dialog for its configuration class:
//
//   TBaseConnectionConfigForm::Register<TFooConnectionConfigData, TFooConnectionConfigForm>();
//
// and the caller creates the dialog through the registry, so that FormCreate (and with it the
// whole DoLoad chain of the actual class) runs once the object is fully constructed:
//
//   auto form = TBaseConnectionConfigForm::FindFormClass(configData.GetTypeID())(parent, engine, configData, isNew);
//   if (form->exec() == QDialog::Accepted) ...
//
// The last page shown and the window placement are kept per connection type in the settings
// section "ConnectionConfig_<type ID>".
class TBaseConnectionConfigForm : public QDialog {
  Q_OBJECT

public:
  // Constructs a dialog class and runs its FormCreate.
  using TFactory = std::unique_ptr<TBaseConnectionConfigForm> (*)(QWidget* iParent, TEngine& iEngine,
                                                                   TBaseConnectionConfigData& iConfigData, bool iIsNew);

  // The configuration object is edited in place and must outlive the dialog; the caller reads it
  // only after OK.
  TBaseConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);
  // Remembers the page shown and the placement.
  ~TBaseConnectionConfigForm() override;

  // Appends the dialog class TForm for the configuration class TConfigData to the registry.
  template <class TConfigData, class TForm>
  static void Register()
  {
    RegisterFactory(GetTypeID<TConfigData>(), &CreateForm<TForm>);
  }
  // The factory of the first entry registered for exactly this type ID, else the base dialog's,
  // which edits the "General" page only.
  static TFactory FindFormClass(std::string_view iTypeID);

  // Constructs TForm and runs its FormCreate.
  template <class TForm>
  static std::unique_ptr<TBaseConnectionConfigForm> CreateForm(QWidget* iParent, TEngine& iEngine,
                                                        TBaseConnectionConfigData& iConfigData, bool iIsNew)
  {
    std::unique_ptr<TBaseConnectionConfigForm> form = std::make_unique<TForm>(iParent, iEngine, iConfigData, iIsNew);
    form->FormCreate();
    return form;
  }

  TBaseConnectionConfigData& ConfigData() const { return fConfigData; }

protected:
  // Loads the controls, fills the Location and Group lists, picks the page to show, sets the tab
  // order (the pages' fields in reading order, then OK, then Cancel), names every field by its
  // label for screen readers and lines the label columns of each page up.
  virtual void FormCreate();
  // Copies the configuration object into the controls, then updates the caption.
  virtual void DoLoad();
  // Copies the controls back into the configuration object; a control that cannot be read raises
  // (std::runtime_error), which OK shows while the dialog stays open.
  virtual void DoSave();
  // Runs once, on the first show, after the placement was restored and the first field of the page
  // shown took the focus.
  virtual void AfterFirstShow() {}
  // The first input error, or an empty text when OK may store the input.
  virtual QString ValidateInput();

  void showEvent(QShowEvent* iEvent) override;
  void btnOkClick();
  void edIDChange();
  void UpdateCaption();

  TEngine& Engine() const { return fEngine; }
  bool IsNew() const { return fIsNew; }
  // Places a group box on the "General" page below the ones there already.
  void AddToGeneralPage(QWidget* iGroup);
  // Places the "Network Connection" group with "IP/Hostname:" and "Port:" (digits only) on the
  // "General" page; further rows go into the layout it returns.
  QFormLayout* AddNetworkGroup(QGroupBox*& oGroup, QLineEdit*& oHost, QLineEdit*& oPort);

  QTabWidget* pcMain = nullptr;
  QWidget* tsGeneral = nullptr;
  QGroupBox* gbGeneral = nullptr;
  QLineEdit* edID = nullptr;
  QLineEdit* edDescription = nullptr;
  QComboBox* cbLocation = nullptr;
  QComboBox* cbGroup = nullptr;
  QCheckBox* cbDebugLog = nullptr;
  QWidget* pnlBottom = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  static void RegisterFactory(const std::string& iTypeID, TFactory iFactory);
  void FillLookupLists();

  TEngine& fEngine;
  TBaseConnectionConfigData& fConfigData;
  const bool fIsNew;
  bool fFirstShow = true;
  std::string fPreferencesSection;
  QVBoxLayout* fGeneralLayout = nullptr;
};

// The dialog base of parameter connections; it adds no control.
class TBaseParameterConnectionConfigForm : public TBaseConnectionConfigForm {
  Q_OBJECT

public:
  using TBaseConnectionConfigForm::TBaseConnectionConfigForm;
};

// The dialog base of TCP connections: "Network Connection" with host and port below "General".
// The configuration object must be TCP configuration data (std::bad_cast when loading otherwise).
class TBaseTCPConnectionConfigForm : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TBaseTCPConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                               bool iIsNew);

protected:
  void DoLoad() override;
  // A port that is not an integer raises "'<text>' is not a valid integer value".
  void DoSave() override;

  QGroupBox* gbNetwork = nullptr;
  QLineEdit* edHost = nullptr;
  QLineEdit* edPort = nullptr;
};
