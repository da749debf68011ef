#pragma once

// The crop window: one photo of the order upright, the part the paper will cut darkened (or the white
// bars the whole photo gets), the frame with handles locked to the paper's shape, the ways to fill
// the paper, the print quality of what remains, and previous / next photo. Its changes reach the desk
// on OK only. Keys: arrows move the frame by a hundredth of the photo, + and - size it, F fills the
// paper, C takes the whole photo, Page Up and Page Down show the previous and the next photo, Enter
// accepts, Esc cancels.

#include "desk/OrderDesk.h"
#include "order/PaperFit.h"

#include <QDialog>
#include <QImage>

#include <map>
#include <optional>

class QLabel;
class QPushButton;

namespace fotozam::ui {

class CropView;

class CropWindow : public QDialog {
    Q_OBJECT

public:
    // The photo of row (from 0) first; the desk must hold a photo there.
    CropWindow(desk::OrderDesk& desk, int row, QWidget* parent = nullptr);
    ~CropWindow() override;

    // The photo shown, from 0.
    int row() const { return row_; }
    // Its fit as the window now has it.
    const order::PhotoFit& fit() const;

    void accept() override;

private:
    void showPhoto(int row);
    void setFill(order::PaperFill fill);
    void moveFrame(int stepsAcross, int stepsDown);
    void scaleFrame(double factor);
    void setOwnFrame(const order::Frame& frame);
    void chooseOwnFrame();
    // The frame the photo is now cut to; the largest for one that goes as it is or whole.
    order::Frame shownFrame() const;
    void turnFrame();
    void fillForAll();
    void refresh();
    double aspect() const;

    desk::OrderDesk& desk_;
    const std::optional<order::PrintSize> paper_;
    int row_ = 0;
    std::map<int, order::PhotoFit> fits_;            // the photos changed here, by row
    std::optional<order::PaperFill> fillForAll_;     // "Zastosuj do wszystkich" chosen
    std::optional<order::PixelSize> photoSize_;      // upright; none: it cannot be read or cut
    QImage picture_;
    CropView* view_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* quality_ = nullptr;
    QPushButton* fillButton_ = nullptr;
    QPushButton* wholeButton_ = nullptr;
    QPushButton* ownButton_ = nullptr;
    QPushButton* turnButton_ = nullptr;
    QPushButton* forAllButton_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
};

} // namespace fotozam::ui
