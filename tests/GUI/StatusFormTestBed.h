#pragma once

#include "Classes/Engine.h"
#include "Classes/FakeConnection.h"
#include "Classes/ParameterCache.h"
#include "GUI/BaseConnectionStatusForm.h"
#include "GUI/ParameterTreeModel.h"
#include "TempFolder.h"

#include <QTreeView>

#include <memory>
#include <string>

// An engine in a temporary data folder with connections of the fake type, status windows on it
// and a receiver that publishes what a connection would.
class TStatusFormTestBed {
public:
  TStatusFormTestBed()
  {
    RegisterFakeConnectionType();
    Engine = std::make_unique<TEngine>(Folder.Path().string() + "/");
    Engine->Initialize();
    Publisher = std::make_unique<TSimpleMQThreadReceiver>(Engine->MessageBus());
  }
  ~TStatusFormTestBed()
  {
    Form.reset();
    Publisher.reset();
    Engine.reset();
  }

  // A stopped connection of the fake type; iConfig adds keys ("Channels", "Connected", "FailStart").
  void AddConnection(const std::string& iID, IPersistentObjectPtr iConfig = NewPersistentObject())
  {
    Engine->AddConnection(iConfig->SetString("ID", iID)->SetString("Type", "FakeDevice"));
  }
  // Builds the connection's window and shows it, as the main window does when its page is shown.
  TBaseConnectionStatusForm& Open(const std::string& iID)
  {
    Form = TBaseConnectionStatusForm::FindFormClass("FakeDevice")(nullptr, *Engine, iID);
    Form->show();
    return *Form;
  }

  QTreeView& Tree() const { return *Form->findChild<QTreeView*>("vstParameters"); }
  TParameterTreeModel& Model() const { return dynamic_cast<TParameterTreeModel&>(*Tree().model()); }

  void PublishState(const std::string& iConnection, const std::string& iPath, TParameterValue iValue, int64_t iSeq)
  {
    TParameterState state;
    state.CurrentValue = std::move(iValue);
    state.ValueKnown = true;
    state.StateUpdated = Now();
    state.UpdateSeq = iSeq;
    Publisher->PublishData(TParameterStateChangeMessage(iConnection, iPath, state));
  }

  TempFolder Folder;
  std::unique_ptr<TEngine> Engine;
  std::unique_ptr<TSimpleMQThreadReceiver> Publisher;
  std::unique_ptr<TBaseConnectionStatusForm> Form;
};
