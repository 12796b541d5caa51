#pragma once

#include "GUI/BaseConnectionStatusForm.h"

class TParameterWall;

// The status window of a DHD ECP connection: the base window plus a page "Logic Wall" showing the
// console's logics 1..4095 as a 64 x 64 wall of tiles (tile 0 stays unassigned), starting from the
// states the parameter cache already knows and following them from the bus.
class TDHDECPConnectionStatusForm : public TBaseConnectionStatusForm {
  Q_OBJECT

public:
  using TBaseConnectionStatusForm::TBaseConnectionStatusForm;

protected:
  void FormCreate() override;
  void HandleDeclareParameter(const TDeclareParameterMessage& iMessage) override;
  void HandleParameterStateChange(const TParameterStateChangeMessage& iMessage) override;

private:
  QWidget* tsLogicWall = nullptr;
  TParameterWall* fLogicWall = nullptr;  // owned by its page
};
