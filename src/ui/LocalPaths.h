#pragma once

// Paths between Qt, which writes "/" on every system, and the core, which takes them in the system's
// own form (UTF-8; "\" on Windows).

#include <QString>

#include <string>

namespace fotozam::ui {

std::string corePath(const QString& path);

} // namespace fotozam::ui
