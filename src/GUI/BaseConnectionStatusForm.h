#pragma once

#include "Classes/GlobalTypes.h"
#include "Classes/TypeRegistry.h"
#include "EnumHelpers.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QModelIndex;
class QStackedLayout;
class QTabBar;
class QTabWidget;
class QTimer;
class QTreeView;
class TEngine;
class TLogMessageTreeView;
class TParameterTreeModel;
class TSimpleMQVCLReceiver;

// How the parameters of a status window are laid out: all at the root under their full path, or
// in folders by the segments of their paths.
enum class TParameterDisplayMode : uint8_t { pdmList, pdmTree };

template <>
struct TEnumInfo<TParameterDisplayMode> {
  static constexpr std::string_view Prefix = "pdm";
  static constexpr TEnumItem<TParameterDisplayMode> Items[] = {
      {.Value = TParameterDisplayMode::pdmList, .Key = "List"},
      {.Value = TParameterDisplayMode::pdmTree, .Key = "Tree"},
  };
};

// Raised with the paths (connection ID + "/" + parameter ID) of the selected parameters.
using TParameterArrayEvent = std::function<void(QObject* iSender, const std::vector<std::string>& iPaths)>;

// The window that shows one connection: its parameters with their live values (page "Parameters")
// and its log lines (page "Log"), under a warning strip while the connection is stopped, not
// connected or in error. It keeps itself up to date from the bus, filtering every message on its
// connection ID. A connection type may register a subclass that adds pages.
//
// Created through a factory of the registry (construction, then FormCreate, so that a subclass's
// override runs); lives on the GUI thread.
class TBaseConnectionStatusForm : public QWidget {
  Q_OBJECT

public:
  using TFactory = std::unique_ptr<TBaseConnectionStatusForm> (*)(QWidget* iParent, TEngine& iEngine,
                                                                 const std::string& iConnectionID);

  TBaseConnectionStatusForm(QWidget* iParent, TEngine& iEngine, const std::string& iConnectionID);
  // Saves the display mode and the parameter columns.
  ~TBaseConnectionStatusForm() override;

  // Appends (the configuration class's type ID, TForm) to the registry.
  template <class TConfigData, class TForm>
  static void Register()
  {
    RegisterFactory(GetTypeID<TConfigData>(), &CreateForm<TForm>);
  }
  // The factory of the first entry registered for exactly this type ID, else the base window's.
  static TFactory FindFormClass(std::string_view iTypeID);
  // Constructs a TForm and runs its initialisation step.
  template <class TForm>
  static std::unique_ptr<TBaseConnectionStatusForm> CreateForm(QWidget* iParent, TEngine& iEngine,
                                                               const std::string& iConnectionID)
  {
    std::unique_ptr<TBaseConnectionStatusForm> form = std::make_unique<TForm>(iParent, iEngine, iConnectionID);
    form->FormCreate();
    return form;
  }

  const std::string& ConnectionID() const { return fConnectionID; }
  TParameterDisplayMode DisplayMode() const { return fDisplayMode; }

  // Rebuilds the parameter list from the engine's parameter cache.
  void ReloadParameters();
  // The description of the first selected parameter; empty when none is selected.
  TParameterInfo GetSelectedParameterInfo() const;
  // Connection ID + "/" + ID of every selected parameter, in selection order.
  std::vector<std::string> GetSelectedParameterPaths() const;

  void SetOnCreateConverterRuleSource(TParameterArrayEvent iEvent) { fOnCreateConverterRuleSource = std::move(iEvent); }
  void SetOnCreateConverterRuleDestination(TParameterArrayEvent iEvent)
  {
    fOnCreateConverterRuleDestination = std::move(iEvent);
  }

protected:
  // Builds the window's contents and subscribes its handlers; a subclass calls the inherited one
  // first and then appends its pages.
  virtual void FormCreate();
  // A subclass calls the inherited handlers first.
  virtual void HandleDeclareParameter(const TDeclareParameterMessage& iMessage);
  virtual void HandleParameterStateChange(const TParameterStateChangeMessage& iMessage);

  // The sort and truncate timers run only while the window is shown.
  void showEvent(QShowEvent* iEvent) override;
  void hideEvent(QHideEvent* iEvent) override;

  TEngine& Engine() const { return fEngine; }
  TSimpleMQVCLReceiver& MessageReceiver() const { return *fMessageReceiver; }
  QTabWidget* PageControl() const { return pcMain; }

private:
  static void RegisterFactory(const std::string& iTypeID, TFactory iFactory);

  void UpdateWarningPanel();
  void SetDisplayMode(TParameterDisplayMode iMode);
  void tsDisplayModeChange(int iIndex);
  void timSortTimer();
  // Appends a line to the "Log" page, keeping the log of a hidden window bounded too.
  void AddLog(const TLogMessage& iMessage);
  void UpdateParametersPanel();
  void UpdateActions();
  // Keeps the selection among the siblings of the first selected node.
  void KeepSelectionAmongSiblings();
  void mnuListPopup(const QPoint& iPos);
  void acCopyPathExecute();
  void acCopyValueExecute();
  void acSetValueExecute();
  void acCreateConverterRuleExecute(const TParameterArrayEvent& iEvent);
  void SetParameterValueOfNode(const QModelIndex& iIndex);
  // The selected rows' indexes in column 0, in selection order.
  std::vector<QModelIndex> SelectedParameterIndexes() const;

  TEngine& fEngine;
  const std::string fConnectionID;
  const std::string fIniSection;
  TParameterArrayEvent fOnCreateConverterRuleSource;
  TParameterArrayEvent fOnCreateConverterRuleDestination;
  TParameterDisplayMode fDisplayMode = TParameterDisplayMode::pdmList;
  bool fDontUpdate = false;

  QLabel* pnlWarning = nullptr;
  QTabWidget* pcMain = nullptr;
  QWidget* tsParameters = nullptr;
  QWidget* tsLog = nullptr;
  QWidget* pnlParametersOuter = nullptr;
  QStackedLayout* fParametersStack = nullptr;  // shows the outer panel's text or the inner panel
  QWidget* pnlParametersInner = nullptr;
  QTreeView* vstParameters = nullptr;
  TParameterTreeModel* fParameterModel = nullptr;
  QTabBar* tsDisplayMode = nullptr;
  QWidget* pnlLog = nullptr;
  TLogMessageTreeView* fLogTreeView = nullptr;
  QCheckBox* cbParameterLog = nullptr;
  QTimer* timSort = nullptr;
  QTimer* timLogTruncate = nullptr;
  QMenu* mnuList = nullptr;
  QAction* acCopyPath = nullptr;
  QAction* acCopyValue = nullptr;
  QAction* acCreateConverterRuleSource = nullptr;
  QAction* acCreateConverterRuleDestination = nullptr;
  QAction* acSetValue = nullptr;
  // Last: freed first, so that no handler runs on a half-destroyed window.
  std::unique_ptr<TSimpleMQVCLReceiver> fMessageReceiver;
};
