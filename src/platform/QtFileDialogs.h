#pragma once
// The save-file dialog as a QFileDialog window.

#include "platform/FileDialogs.h"

namespace platform {

class QtFileDialogs final : public FileDialogs {
public:
    std::optional<SaveChoice> saveFile(const SaveRequest& request) override;
};

} // namespace platform
