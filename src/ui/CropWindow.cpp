/*
 * Shows the order's photos one at a time in a dialog and lets the customer choose how each one
 * fills the print paper. Every change is made on the window's copy of that row's fit, kept in
 * fits_, and every change ends in refresh. refresh works out the paper layout again and hands the
 * picture, the layout and the frame to the CropView. The view draws them and turns mouse drags
 * into frames in the photo's pixels, which come back through frameDragged to setOwnFrame. Only
 * accept passes the kept fits, and any fill chosen for all photos, to the desk.
 */
#include "ui/CropWindow.h"

#include "order/PhotoConversion.h"
#include "order/PrintQuality.h"

#include <QBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <functional>

namespace fotozam::ui {

namespace {

constexpr int kPictureSide = 1200;  // the long side the photo is read at for the window

// The photo upright, its long side at most kPictureSide: a JPEG read scaled as it is decoded; the
// formats Qt does not read (HEIC) as the order converts them.
QImage uprightPicture(const std::string& path, order::PixelSize upright)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    // The reduction for the window: a 4000×3000 photo gives 1200/4000 = 0.3; a photo whose long
    // side is 1200 or less gives 1, so it is never enlarged.
    const double scale = std::min(1.0, static_cast<double>(kPictureSide) / std::max(upright.width, upright.height));
    // Only a JPEG is scaled while it is decoded; any other format, or a JPEG read that fails, goes
    // through the order's decoder below.
    if (const QSize stored = reader.size(); stored.isValid() && order::photoFormatOf(path) == order::PhotoFormat::Jpeg) {
        // Each side is at least one pixel, so a very narrow photo still gives a valid size.
        reader.setScaledSize(QSize(std::max(1, static_cast<int>(stored.width() * scale)), std::max(1, static_cast<int>(stored.height() * scale))));
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    try {
        const order::DecodedPhoto photo = order::decodePhoto(path, kPictureSide);
        // The decoded bytes are wrapped as rows of 3-byte RGB without being copied; scaled()
        // returns an image of its own, which stays valid after photo is gone.
        const QImage image(photo.rgb.data(), photo.width, photo.height, photo.width * 3, QImage::Format_RGB888);
        return image.scaled(static_cast<int>(upright.width * scale), static_cast<int>(upright.height * scale), Qt::KeepAspectRatio,
                            Qt::SmoothTransformation);
    } catch (const std::exception&) {
        // An empty image makes showPhoto drop the size, and the photo is then treated as one that
        // cannot be cut.
        return {};
    }
}

} // namespace

// The photo with its frame or its white sheet, and the mouse's moves of the frame.
class CropView : public QWidget {
public:
    explicit CropView(QWidget* parent) : QWidget(parent)
    {
        setMinimumSize(480, 360);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName("Zdjęcie z ramką kadru");
    }

    // The frame moved or sized by the mouse, in the photo's pixels.
    std::function<void(const order::Frame&)> frameDragged;

    // photo is the upright size the frame is measured in, and no layout means the paper has no
    // shape. A view without a picture or a size draws only the background.
    void showPhoto(const QImage& picture, std::optional<order::PixelSize> photo, std::optional<order::PaperLayout> layout,
              order::Frame frame)
    {
        picture_ = picture;
        photo_ = photo;
        layout_ = layout;
        frame_ = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (picture_.isNull() || !photo_)
            return;
        // On white, the whole photo sits centred on a larger sheet, so the sheet, not the photo,
        // is fitted to the view.
        const bool whole = layout_ && layout_->kind == order::PaperLayout::Kind::OnWhite;
        const QSizeF outer = whole ? QSizeF(layout_->sheet.width, layout_->sheet.height) : QSizeF(photo_->width, photo_->height);
        // There is an 8 px margin on each side. A 900×600 view and a 3000×2000 photo give
        // min(884/3000, 584/2000) = 0.292.
        const double scale = std::min((width() - 16) / outer.width(), (height() - 16) / outer.height());
        const QRectF area((width() - outer.width() * scale) / 2, (height() - outer.height() * scale) / 2, outer.width() * scale,
                          outer.height() * scale);
        // photoRect_ is kept for the mouse handlers: frameRect and toPhoto map between it and the
        // photo's pixels, so both need a paint first.
        photoRect_ = area;
        if (whole) {
            // The sheet outlined: its white bars would melt into a light window.
            painter.fillRect(area, Qt::white);
            painter.setPen(QPen(palette().mid().color(), 1));
            painter.drawRect(area.adjusted(-1, -1, 0, 0));
            // The photo's rectangle is centred on the sheet, so the white bars are equal on
            // opposite sides.
            photoRect_ = QRectF(area.x() + (layout_->sheet.width - photo_->width) / 2.0 * scale,
                                area.y() + (layout_->sheet.height - photo_->height) / 2.0 * scale, photo_->width * scale,
                                photo_->height * scale);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(photoRect_, picture_);
        // No frame is drawn for a whole photo on white, or when the paper has no shape.
        if (whole || !layout_)
            return;
        const QRectF frame = frameRect();
        // Two rectangles in one path fill, under the path's default odd-even rule, only the ring
        // between them, which darkens exactly what the paper cuts away.
        QPainterPath cut;
        cut.addRect(photoRect_);
        cut.addRect(frame);
        painter.fillPath(cut, QColor(0, 0, 0, 150));
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRect(frame);
        painter.setBrush(Qt::white);
        for (const QPointF& corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
            painter.drawRect(QRectF(corner - QPointF(4, 4), QSizeF(8, 8)));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Dragging is possible only for a frame that cuts the photo, the same cases in which a
        // frame is drawn.
        if (!layout_ || layout_->kind == order::PaperLayout::Kind::OnWhite || !photo_)
            return;
        const QRectF frame = frameRect();
        const QPointF at = event->position();
        dragStart_ = at;
        startFrame_ = frame_;
        // A press within 8 px of a corner's handle pins the opposite corner, and the frame is then
        // resized; a press elsewhere inside the frame moves it.
        anchor_.reset();
        for (const auto& [corner, opposite] : {std::pair{frame.topLeft(), frame.bottomRight()}, {frame.topRight(), frame.bottomLeft()},
                                               {frame.bottomLeft(), frame.topRight()}, {frame.bottomRight(), frame.topLeft()}})
            if (std::abs(at.x() - corner.x()) <= 8 && std::abs(at.y() - corner.y()) <= 8)
                anchor_ = toPhoto(opposite);
        // A press outside both the frame and its handles starts no drag, so later moves are
        // ignored.
        dragging_ = anchor_ || frame.contains(at);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!dragging_ || !frameDragged)
            return;
        const QPointF at = toPhoto(event->position());
        if (!anchor_) {
            // The move is measured from the press against the frame as it was at the press, not
            // from the last move, so rounding does not add up over a long drag.
            const QPointF moved = at - toPhoto(dragStart_);
            frameDragged(order::movedFrame(startFrame_, *photo_, static_cast<int>(std::lround(moved.x())),
                                           static_cast<int>(std::lround(moved.y()))));
            return;
        }
        // A corner pulled: the frame from the opposite corner to the pointer, in the paper's shape.
        const double aspect = static_cast<double>(startFrame_.width) / startFrame_.height;
        // Taking the larger of the two offsets, with the vertical one turned into a width, keeps
        // the start frame's shape. For a 3:2 frame, a pointer 300 across and 300 down gives
        // max(300, 450) = 450 wide and 300 high.
        const double width = std::max(std::abs(at.x() - anchor_->x()), std::abs(at.y() - anchor_->y()) * aspect);
        const double height = width / aspect;
        // A pointer to the left of or above the anchor puts the frame on that side of it.
        const double left = at.x() < anchor_->x() ? anchor_->x() - width : anchor_->x();
        const double top = at.y() < anchor_->y() ? anchor_->y() - height : anchor_->y();
        frameDragged({static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), static_cast<int>(std::lround(width)),
                      static_cast<int>(std::lround(height))});
    }

    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    // The frame in view coordinates, scaled by the photo's drawn width.
    QRectF frameRect() const
    {
        const double scale = photoRect_.width() / photo_->width;
        return {photoRect_.x() + frame_.x * scale, photoRect_.y() + frame_.y * scale, frame_.width * scale, frame_.height * scale};
    }

    QPointF toPhoto(const QPointF& point) const
    {
        // The inverse of frameRect's scale: a view point back into the photo's pixels, measured
        // from the photo's top-left corner.
        const double scale = photo_->width / photoRect_.width();
        return (point - photoRect_.topLeft()) * scale;
    }

    QImage picture_;
    std::optional<order::PixelSize> photo_;
    std::optional<order::PaperLayout> layout_;
    order::Frame frame_;
    QRectF photoRect_;
    bool dragging_ = false;
    QPointF dragStart_;
    order::Frame startFrame_;
    std::optional<QPointF> anchor_;
};

CropWindow::CropWindow(desk::OrderDesk& desk, int row, QWidget* parent)
    : QDialog(parent), desk_(desk), paper_(desk.paperShape())
{
    setWindowTitle("Kadrowanie zdjęcia");
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    layout->addWidget(message_);
    view_ = new CropView(this);
    // Drags follow the same path as the keys: the frame is fitted to the paper's aspect, then kept
    // as the row's own frame.
    view_->frameDragged = [this](const order::Frame& frame) { setOwnFrame(frame); };
    layout->addWidget(view_, 1);

    // autoDefault is off so that Enter goes only to OK, which is made the default below, and not
    // to whichever button has the focus.
    const auto button = [this](const QString& caption, QBoxLayout* row, auto handler) {
        auto* made = new QPushButton(caption, this);
        made->setAccessibleName(QString(caption).remove('&'));
        made->setAutoDefault(false);
        row->addWidget(made);
        connect(made, &QPushButton::clicked, this, handler);
        return made;
    };
    auto* modes = new QHBoxLayout;
    fillButton_ = button("Wypełnij papier", modes, [this] { setFill(order::PaperFill::FillPaper); });
    wholeButton_ = button("Całe zdjęcie", modes, [this] { setFill(order::PaperFill::WholePhoto); });
    ownButton_ = button("Własny kadr", modes, [this] { chooseOwnFrame(); });
    // The three fill modes are checkable so that refresh can mark the one in force.
    for (QPushButton* mode : {fillButton_, wholeButton_, ownButton_})
        mode->setCheckable(true);
    turnButton_ = button("Obróć ramkę", modes, [this] { turnFrame(); });
    forAllButton_ = button("Zastosuj do wszystkich", modes, [this] { fillForAll(); });
    modes->addStretch();
    quality_ = new QLabel(this);
    modes->addWidget(quality_);
    layout->addLayout(modes);

    auto* moves = new QHBoxLayout;
    previousButton_ = button("< Poprzednie", moves, [this] { showPhoto(row_ - 1); });
    nextButton_ = button("Następne >", moves, [this] { showPhoto(row_ + 1); });
    moves->addStretch();
    auto* ok = button("OK", moves, [this] { accept(); });
    ok->setDefault(true);
    button("Anuluj", moves, [this] { reject(); });
    layout->addLayout(moves);

    const auto key = [this](const QKeySequence& sequence, auto handler) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, handler);
    };
    key(Qt::Key_Left, [this] { moveFrame(-1, 0); });
    key(Qt::Key_Right, [this] { moveFrame(1, 0); });
    key(Qt::Key_Up, [this] { moveFrame(0, -1); });
    key(Qt::Key_Down, [this] { moveFrame(0, 1); });
    // Plus and Equal both enlarge the frame by 5%; Minus shrinks it by the inverse, so one press
    // of each returns the size up to rounding.
    key(Qt::Key_Plus, [this] { scaleFrame(1.05); });
    key(Qt::Key_Equal, [this] { scaleFrame(1.05); });
    key(Qt::Key_Minus, [this] { scaleFrame(1 / 1.05); });
    key(Qt::Key_PageUp, [this] { showPhoto(row_ - 1); });
    key(Qt::Key_PageDown, [this] { showPhoto(row_ + 1); });
    key(Qt::Key_F, [this] { setFill(order::PaperFill::FillPaper); });
    key(Qt::Key_C, [this] { setFill(order::PaperFill::WholePhoto); });

    resize(900, 700);
    // showPhoto reads the row's size and picture and then fills in every control through refresh.
    showPhoto(row);
    view_->setFocus();
}

CropWindow::~CropWindow() = default;

const order::PhotoFit& CropWindow::fit() const
{
    // The window's own copy of the fit if the row was changed here, else the fit the desk holds.
    const auto changed = fits_.find(row_);
    return changed != fits_.end() ? changed->second : desk_.photos().record(row_).fit;
}

double CropWindow::aspect() const
{
    // Needs both photoSize_ and paper_, and every caller checks them first; across picks the
    // paper's orientation.
    return order::paperAspect(*photoSize_, *paper_, fit().across);
}

void CropWindow::showPhoto(int row)
{
    // Rows outside the list are ignored, so Previous on the first photo and Next on the last do
    // nothing.
    if (row < 0 || row >= desk_.photos().recordCount())
        return;
    row_ = row;
    const std::string& path = desk_.photos().record(row).Plik;
    photoSize_ = order::photoPixelSize(path);
    // A photo whose size or picture cannot be read loses its size, and refresh then disables the
    // fill controls and says it will go as it is.
    picture_ = photoSize_ ? uprightPicture(path, *photoSize_) : QImage();
    if (picture_.isNull())
        photoSize_.reset();
    refresh();
}

void CropWindow::setFill(order::PaperFill fill)
{
    if (!photoSize_ || !paper_)
        return;
    order::PhotoFit changed = fit();
    changed.fill = fill;
    fits_[row_] = changed;
    refresh();
}

void CropWindow::setOwnFrame(const order::Frame& frame)
{
    // Ignored while the whole photo is chosen, because then no frame is drawn or dragged.
    if (!photoSize_ || !paper_ || fit().fill == order::PaperFill::WholePhoto)
        return;
    // The frame is first fitted to the paper's aspect and then stored in the row's fit, which is
    // checked against the photo's size.
    fits_[row_] = order::withOwnFrame(fit(), order::fittedFrame(frame, *photoSize_, aspect()), *photoSize_, aspect());
    refresh();
}

order::Frame CropWindow::shownFrame() const
{
    const order::PaperLayout layout = order::paperLayout(*photoSize_, *paper_, fit());
    return layout.kind == order::PaperLayout::Kind::Cut ? layout.region : order::largestFrame(*photoSize_, aspect());
}

void CropWindow::chooseOwnFrame()
{
    if (!photoSize_ || !paper_)
        return;
    // The fill's frame becomes the own one; after the whole photo, the own frame kept comes back.
    order::PhotoFit changed = fit();
    // This happens only when leaving a filled paper: the frame the fill cut becomes the own frame,
    // so the picture does not jump when the mode changes.
    if (changed.fill == order::PaperFill::FillPaper)
        changed = order::withOwnFrame(changed, shownFrame(), *photoSize_, aspect());
    changed.fill = order::PaperFill::OwnFrame;
    fits_[row_] = changed;
    refresh();
}

void CropWindow::moveFrame(int stepsAcross, int stepsDown)
{
    if (!photoSize_ || !paper_ || fit().fill == order::PaperFill::WholePhoto)
        return;
    // A hundredth of the photo a step, at least a pixel.
    setOwnFrame(order::movedFrame(shownFrame(), *photoSize_, stepsAcross * std::max(1, photoSize_->width / 100),
                                  stepsDown * std::max(1, photoSize_->height / 100)));
}

void CropWindow::scaleFrame(double factor)
{
    if (!photoSize_ || !paper_ || fit().fill == order::PaperFill::WholePhoto)
        return;
    // The frame is scaled by factor, kept in the paper's aspect and within the photo's size, then
    // stored as the own frame.
    setOwnFrame(order::scaledFrame(shownFrame(), *photoSize_, aspect(), factor));
}

void CropWindow::turnFrame()
{
    if (!photoSize_ || !paper_)
        return;
    order::PhotoFit changed = fit();
    changed.across = !changed.across;
    // An own frame turned starts again from the largest frame about its centre.
    changed.size = 1;
    fits_[row_] = changed;
    refresh();
}

void CropWindow::fillForAll()
{
    // An own frame belongs to its photo alone and is never copied to others; refresh disables the
    // button for it as well.
    const order::PaperFill fill = fit().fill;
    if (fill == order::PaperFill::OwnFrame)
        return;
    fillForAll_ = fill;
    for (int row = 0; row < desk_.photos().recordCount(); ++row) {
        // Each row keeps everything but its fill: the shown row from fit(), the others from this
        // window's changes or else from the desk.
        order::PhotoFit changed = row == row_ ? fit() : fits_.contains(row) ? fits_[row] : desk_.photos().record(row).fit;
        changed.fill = fill;
        fits_[row] = changed;
    }
    refresh();
}

void CropWindow::accept()
{
    // The fill for all is sent to the desk before the rows' fits, so the last fit set for each row
    // is the one the window holds.
    if (fillForAll_)
        desk_.setFillForAll(*fillForAll_);
    for (const auto& [row, changed] : fits_)
        desk_.setPhotoFit(row, changed);
    QDialog::accept();
}

void CropWindow::refresh()
{
    const order::PhotoRecord& record = desk_.photos().record(row_);
    const bool fitted = paper_ && photoSize_;
    std::optional<order::PaperLayout> layout;
    order::Frame frame;
    if (fitted) {
        layout = order::paperLayout(*photoSize_, *paper_, fit());
        // The frame shown is the cut region, or the whole photo when nothing is cut.
        frame = layout->kind == order::PaperLayout::Kind::Cut ? layout->region : order::Frame{0, 0, photoSize_->width, photoSize_->height};
    }
    view_->showPhoto(picture_, photoSize_, layout, frame);
    QString text = QString("%1 (%2 z %3)").arg(QString::fromStdString(record.Nazwa)).arg(row_ + 1).arg(desk_.photos().recordCount());
    // Only one note is shown, the first that applies: no paper shape, then an unreadable photo,
    // then a photo that already has the paper's shape.
    if (!paper_)
        text += "\nRozmiar odbitki nie ma kształtu papieru: zdjęcia pójdą takie, jakie są.";
    else if (!photoSize_)
        text += "\nTego zdjęcia nie można kadrować: pójdzie takie, jakie jest.";
    else if (layout->kind == order::PaperLayout::Kind::AsItIs)
        text += "\nZdjęcie ma kształt papieru: pójdzie takie, jakie jest.";
    message_->setText(text);
    for (QPushButton* control : {fillButton_, wholeButton_, ownButton_, turnButton_})
        control->setEnabled(fitted);
    // Apply to all is offered only for a fill mode, never for an own frame, matching the check in
    // fillForAll.
    forAllButton_->setEnabled(fitted && fit().fill != order::PaperFill::OwnFrame);
    fillButton_->setChecked(fitted && fit().fill == order::PaperFill::FillPaper);
    wholeButton_->setChecked(fitted && fit().fill == order::PaperFill::WholePhoto);
    ownButton_->setChecked(fitted && fit().fill == order::PaperFill::OwnFrame);
    previousButton_->setEnabled(row_ > 0);
    nextButton_->setEnabled(row_ + 1 < desk_.photos().recordCount());
    QString mark;
    if (fitted) {
        // What the paper gets: the frame's pixels, or the whole photo's white sheet.
        const bool sheet = layout->kind == order::PaperLayout::Kind::OnWhite;
        const double ppi = order::printResolution(sheet ? layout->sheet.width : frame.width, sheet ? layout->sheet.height : frame.height,
                                                  *paper_);
        mark = QString::fromUtf8(order::printQualityText(order::printQuality(ppi)));
    }
    // The mark is empty when the photo is not fitted, so no quality shows.
    quality_->setText(mark);
    quality_->setAccessibleName(mark);
}

} // namespace fotozam::ui
