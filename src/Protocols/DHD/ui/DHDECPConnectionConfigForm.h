#pragma once

#include "GUI/BaseConnectionConfigForm.h"
#include "Protocols/DHD/DHDECPConnectionConfigData.h"
#include "Protocols/DHD/ui/RightChannelEditLink.h"

class QFileDialog;
class QLabel;
class QTabBar;
class QTreeView;
class TElementGridModel;

// The DHD ECP connection's dialog: level and crosspoint notification and the keep-alive logic on
// the "General" page, and the "Elements" page with one grid per kind of console element, where the
// operator sees each element's Toolbox caption, types a description, ticks what to request after
// connecting and pairs mono inputs. "Load Toolbox Data..." fills the captions and AudioIDs from a
// Toolbox export. The dialog edits working copies of the lists; OK writes them back.
class TDHDECPConnectionConfigForm final : public TBaseTCPConnectionConfigForm {
  Q_OBJECT

public:
  TDHDECPConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);
  ~TDHDECPConnectionConfigForm() override;

  const TDHDECPRoutingConfigArray& RoutingConfig() const { return fRoutingConfig; }
  const TDHDECPMonoInputs& MonoInputs() const { return fMonoInputs; }

protected:
  void DoLoad() override;
  void DoSave() override;

private:
  enum TRoutingColumn { rcAudioID, rcType, rcCaption, rcDescription, rcRightChannel, rcRequest };

  QWidget* CreateElementsPage();
  QWidget* CreateRoutingPage();
  void CreateModels();

  void UpdateRoutingTree();
  void UpdateMonoInputs();
  // "Outputs" shows the output rows with their request column, "Inputs" the input rows with
  // their right channel.
  void ApplyRoutingTab();
  QString RightChannelText(const TDHDECPRoutingConfig& iEntry) const;
  void btnToolboxImportClick();

  const TDHDECPDeviceType fDeviceType = TDHDECPDeviceType::dtSeries52;
  TDHDECPLogicConfigArray fLogicConfig;
  TDHDECPFaderConfigArray fFaderConfig;
  TDHDECPChannelConfigArray fChannelConfig;
  TDHDECPPotentiometerConfigArray fPotiConfig;
  TDHDECPRoutingConfigArray fRoutingConfig;
  TDHDECPMonoInputs fMonoInputs;  // every mono input -> the text the operator knows it by

  QComboBox* cbLevelNotification = nullptr;
  QLineEdit* edKeepaliveLogic = nullptr;
  QTabWidget* pcElements = nullptr;
  QTabBar* tcMixer = nullptr;
  QTabBar* tcRouting = nullptr;
  QTreeView* vstLogics = nullptr;
  QTreeView* vstChannels = nullptr;
  QTreeView* vstFaders = nullptr;
  QTreeView* vstPotentiometers = nullptr;
  QTreeView* vstRouting = nullptr;
  QCheckBox* cbCrosspointNotification = nullptr;
  QPushButton* btnToolboxImport = nullptr;
  QFileDialog* odToolboxImport = nullptr;
  TElementGridModel* fLogicsModel = nullptr;
  TElementGridModel* fChannelsModel = nullptr;
  TElementGridModel* fFadersModel = nullptr;
  TElementGridModel* fPotentiometersModel = nullptr;
  TElementGridModel* fRoutingModel = nullptr;
};
