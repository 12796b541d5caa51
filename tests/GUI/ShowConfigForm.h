#pragma once

#include "GUI/BaseConnectionConfigForm.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

// The dialog registered for the configuration's type, editing an existing connection, shown and
// exposed on the screen.
inline std::unique_ptr<TBaseConnectionConfigForm> ShowConfigForm(TEngine& iEngine,
                                                                 TBaseConnectionConfigData& iConfigData)
{
  auto form = TBaseConnectionConfigForm::FindFormClass(iConfigData.GetTypeID())(nullptr, iEngine, iConfigData, false);
  form->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  return form;
}
