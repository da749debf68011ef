#pragma once

// Opening a file with the desktop's program for it (a double-click on a photo).

#include <string>

namespace fotozam::ui {

// Hands the file (a path in the core's form) to the desktop's program for it and returns at once:
// nothing waits for the shell or the program, so a viewer that never answers, or a shell that talks
// to every window, leaves the caller's windows responsive. A failure is not reported.
void openDetached(const std::string& path);

} // namespace fotozam::ui
