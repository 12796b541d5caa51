#pragma once

#include "GUI/BaseConnectionConfigForm.h"

// The RM2200D's dialog: its configuration holds host and port only, so the TCP dialog serves as
// it is.
class TDHD2200ConnectionConfigForm final : public TBaseTCPConnectionConfigForm {
  Q_OBJECT

public:
  using TBaseTCPConnectionConfigForm::TBaseTCPConnectionConfigForm;
};
