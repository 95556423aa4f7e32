#pragma once
// The interactive message service: Qt message boxes, input boxes and file dialogs.

#include "platform/system/Dialogs.h"

#include <memory>

namespace corvina {

std::shared_ptr<Dialogs> makeQtDialogs();

} // namespace corvina
