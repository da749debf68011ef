#pragma once

// The program's icon, drawn rather than shipped, so the window has it wherever the program runs:
// a red camera with a white lens ring.

#include <QIcon>
#include <QImage>

namespace fotozam::ui {

inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QImage programIconImage(int size);

// Every size of kProgramIconSizes.
QIcon programIcon();

} // namespace fotozam::ui
