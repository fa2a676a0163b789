#pragma once
// Message boxes as QMessageBox windows.

#include "platform/Dialogs.h"

namespace platform {

class QtDialogs final : public Dialogs {
public:
    Button show(const Box& box) override;
};

} // namespace platform
