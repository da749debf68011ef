#pragma once

// The order form's small pictures, drawn by the program itself so that they are crisp at any size
// and need no image files.

#include <QPixmap>

namespace fotozam::ui {

// 12 x 12: a red diamond with a white exclamation mark, on transparent ground.
QPixmap requiredFieldMarker();

// 12 x 12: an amber triangle with a black exclamation mark, on transparent ground.
QPixmap poorQualityMarker();

// 16 x 16: a red disc with a white plus.
QPixmap addFilesPicture();

// 18 x 18: a red folder with a white plus.
QPixmap addFolderPicture();

// 16 x 16: a folder with a green arrow leading out of it.
QPixmap removeFilePicture();
// A photo with a crop frame over it, for the crop window's button.
QPixmap cropPicture();

} // namespace fotozam::ui
