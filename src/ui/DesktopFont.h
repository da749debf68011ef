#pragma once

// The desktop's font size, which the windows follow. Their layout is designed, in pixels, for the
// designed font (8 pt, the size a desktop's default of 9 pt stands for); a customer who set a larger
// font gets every window larger in proportion, so that no caption is cut, and the default desktop
// gets the designed layout exactly.

class QWidget;

namespace fotozam::ui {

// The desktop's font size over its default (9 pt), never below 1.
double desktopFontScale();

// Scales the designed geometry of every widget in top (not top's own) and every font a widget there
// set for itself; a scale of 1 changes nothing.
void scaleWidgetTree(QWidget* top, double scale);

} // namespace fotozam::ui
