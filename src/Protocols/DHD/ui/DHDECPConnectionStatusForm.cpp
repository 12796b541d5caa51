#include "Protocols/DHD/ui/DHDECPConnectionStatusForm.h"

#include "Classes/Engine.h"
#include "Classes/Format.h"
#include "Classes/ParameterCache.h"
#include "GUI/ParameterWall.h"
#include "Protocols/DHD/DHDECPValues.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The side of the smallest square wall that holds tile 0 and one tile per logic.
constexpr int LogicWallSide()
{
  int side = 1;
  while (side * side < DHDECPLogicCount + 1)
    ++side;
  return side;
}

// Around the wall on its page.
constexpr int LogicWallMargin = 3;

}  // namespace

void TDHDECPConnectionStatusForm::FormCreate()
{
  TBaseConnectionStatusForm::FormCreate();

  tsLogicWall = new QWidget(PageControl());
  tsLogicWall->setObjectName(QStringLiteral("tsLogicWall"));
  PageControl()->addTab(tsLogicWall, QStringLiteral("Logic Wall"));
  auto* layout = new QVBoxLayout(tsLogicWall);
  layout->setContentsMargins(LogicWallMargin, LogicWallMargin, LogicWallMargin, LogicWallMargin);
  fLogicWall = new TParameterWall(tsLogicWall, LogicWallSide(), LogicWallSide(), ConnectionID());
  fLogicWall->setObjectName(QStringLiteral("fLogicWall"));
  layout->addWidget(fLogicWall);

  for (int logic = 1; logic <= DHDECPLogicCount; ++logic)
    fLogicWall->SetParameter(logic, Format("logic/%d", logic));
  for (const TParameterCacheItem& item : Engine().ParameterCache().GetParameterCache(ConnectionID())) {
    fLogicWall->ParameterInfoReceived(item.Info);
    fLogicWall->ParameterStateReceived(item.Info.ID, item.State);
  }
}

void TDHDECPConnectionStatusForm::HandleDeclareParameter(const TDeclareParameterMessage& iMessage)
{
  TBaseConnectionStatusForm::HandleDeclareParameter(iMessage);
  if (iMessage.Connection == ConnectionID())
    fLogicWall->ParameterInfoReceived(iMessage.Info);
}

void TDHDECPConnectionStatusForm::HandleParameterStateChange(const TParameterStateChangeMessage& iMessage)
{
  TBaseConnectionStatusForm::HandleParameterStateChange(iMessage);
  if (iMessage.Connection == ConnectionID())
    fLogicWall->ParameterStateReceived(iMessage.Parameter, iMessage.State);
}
