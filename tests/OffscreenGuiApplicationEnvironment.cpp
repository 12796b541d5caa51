#include "Fixtures/OffscreenGuiApplication.h"

#include <gtest/gtest.h>

namespace {

// Frees the application object that tests which draw key pictures create, after the last test and
// before the process ends (static destruction would run after Qt's own globals are gone).
class TOffscreenGuiApplicationEnvironment final : public ::testing::Environment {
public:
  void TearDown() override { FreeOffscreenGuiApplication(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new TOffscreenGuiApplicationEnvironment);

}  // namespace
