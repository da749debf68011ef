/*
 * Decides how a photo goes onto a print of a given paper size, then produces the JPEG to send.
 * paperLayout takes the photo's pixel size, the paper and the customer's PhotoFit, and returns one
 * of three things: nothing, when the photo has the paper's shape within 1%; a region to cut; or a
 * larger white sheet to centre the photo on. The frame helpers derive, move and scale a cut region
 * at the paper's aspect inside the photo. paperJpeg then applies the layout: a JPEG is cut on its
 * compressed blocks by a libjpeg-turbo transform, and anything else is decoded, laid out in RGB
 * and encoded again at quality 95.
 */
#include "order/PaperFit.h"

#include "common/Error.h"
#include "common/Files.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace fotozam::order {

namespace {

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

bool landscape(PixelSize photo)
{
    // A square photo counts as landscape.
    return photo.width >= photo.height;
}

// The frame of this size whose centre is nearest to (centreX, centreY) inside the photo.
Frame placed(int width, int height, double centreX, double centreY, PixelSize photo)
{
    // The clamp needs width no larger than the photo's. For example, width 400 centred at 950 in a
    // 1000-wide photo gives x = 750, clamped to 600.
    return {std::clamp(rounded(centreX - width / 2.0), 0, photo.width - width),
            std::clamp(rounded(centreY - height / 2.0), 0, photo.height - height), width, height};
}

double centreX(const Frame& frame)
{
    return frame.x + frame.width / 2.0;
}

double centreY(const Frame& frame)
{
    return frame.y + frame.height / 2.0;
}

} // namespace

double paperAspect(PixelSize photo, const PrintSize& paper, bool across)
{
    const double longOverShort = paper.longSideCm / paper.shortSideCm;
    // Paper 10×15 gives 1.5. A landscape photo not turned across gets 1.5 (width over height);
    // across, or a portrait photo, gets 1/1.5.
    return landscape(photo) != across ? longOverShort : 1 / longOverShort;
}

bool fitsPaper(PixelSize photo, const PrintSize& paper)
{
    if (photo.width <= 0 || photo.height <= 0)
        return false;
    const double shape = static_cast<double>(photo.width) / photo.height;
    // For example, 3000×2010 on 10×15 gives 1.4925 / 1.5 = 0.995, which is within 1%, so it fits.
    return std::abs(shape / paperAspect(photo, paper, false) - 1) <= 0.01;
}

Frame largestFrame(PixelSize photo, double aspect)
{
    int width = photo.width;
    int height = std::max(1, std::min(photo.height, rounded(photo.width / aspect)));
    // Too wide for aspect: full height, width derived. Otherwise full width. For example,
    // 4000×3000 at 1.5 keeps width 4000 with height 2667, so y = 166.
    if (static_cast<double>(photo.width) / photo.height > aspect) {
        height = photo.height;
        width = std::max(1, std::min(photo.width, rounded(photo.height * aspect)));
    }
    return {(photo.width - width) / 2, (photo.height - height) / 2, width, height};
}

Frame fillFrame(PixelSize photo, double aspect)
{
    Frame frame = largestFrame(photo, aspect);
    if (!landscape(photo))
        frame.y = (photo.height - frame.height) / 3;
    return frame;
}

Frame fittedFrame(const Frame& frame, PixelSize photo, double aspect)
{
    const Frame largest = largestFrame(photo, aspect);
    if (frame.width <= 0 || frame.height <= 0)
        return largest;
    // The width stays between a tenth of the largest frame's width (at least 1) and the full
    // width. At full width, largest.height is taken as it is so rounding cannot make it differ.
    // The frame keeps its old centre.
    const int width = std::clamp(frame.width, std::max(1, largest.width / 10), largest.width);
    const int height = width == largest.width ? largest.height : std::clamp(rounded(width / aspect), 1, largest.height);
    return placed(width, height, centreX(frame), centreY(frame), photo);
}

Frame movedFrame(const Frame& frame, PixelSize photo, int dx, int dy)
{
    // std::max(0, …) keeps the clamp's lower bound no larger than its upper one when the frame is
    // bigger than the photo.
    return {std::clamp(frame.x + dx, 0, std::max(0, photo.width - frame.width)),
            std::clamp(frame.y + dy, 0, std::max(0, photo.height - frame.height)), frame.width, frame.height};
}

Frame scaledFrame(const Frame& frame, PixelSize photo, double aspect, double factor)
{
    Frame scaled = frame;
    scaled.width = std::max(1, rounded(frame.width * factor));
    // The centre stays where the frame had it; fittedFrame places by it.
    scaled.x = rounded(centreX(frame) - scaled.width / 2.0);
    // The height is derived from the new width rather than scaled separately, so the aspect holds.
    // For example, factor 0.5 on a 2000-wide frame at 1.5 gives 1000×667.
    scaled.height = std::max(1, rounded(scaled.width / aspect));
    scaled.y = rounded(centreY(frame) - scaled.height / 2.0);
    return fittedFrame(scaled, photo, aspect);
}

Frame ownFrame(const PhotoFit& fit, PixelSize photo, double aspect)
{
    const Frame largest = largestFrame(photo, aspect);
    // fit.size is a fraction of the largest frame's width, and the centre is a fraction of the
    // photo; both are clamped to 0..1. For example, size 0.5 with a largest width of 4000 at 1.5
    // gives 2000×1333.
    const int width = std::max(1, rounded(largest.width * std::clamp(fit.size, 0.0, 1.0)));
    const int height = std::max(1, rounded(width / aspect));
    return fittedFrame(placed(std::min(width, photo.width), std::min(height, photo.height),
                              std::clamp(fit.centreX, 0.0, 1.0) * photo.width, std::clamp(fit.centreY, 0.0, 1.0) * photo.height,
                              photo),
                       photo, aspect);
}

PhotoFit withOwnFrame(PhotoFit fit, const Frame& frame, PixelSize photo, double aspect)
{
    fit.fill = PaperFill::OwnFrame;
    // This is the inverse of ownFrame, so ownFrame rebuilds this frame up to rounding.
    fit.centreX = centreX(frame) / photo.width;
    fit.centreY = centreY(frame) / photo.height;
    fit.size = static_cast<double>(frame.width) / largestFrame(photo, aspect).width;
    return fit;
}

PaperLayout paperLayout(PixelSize photo, const PrintSize& paper, const PhotoFit& fit)
{
    // A photo or paper without size gets the empty layout, as a photo that needs nothing does.
    if (photo.width <= 0 || photo.height <= 0 || paper.shortSideCm <= 0 || paper.longSideCm <= 0)
        return {};
    const double aspect = paperAspect(photo, paper, fit.across);
    const double shape = static_cast<double>(photo.width) / photo.height;
    const bool fits = std::abs(shape / aspect - 1) <= 0.01;
    switch (fit.fill) {
    case PaperFill::WholePhoto:
        if (fits)
            return {};
        // The sheet grows across the photo's short side. For example, 4000×2000 on 1.5 gives a
        // 4000×2667 sheet, with the photo centred on it by laidOut.
        if (shape > aspect)
            return {PaperLayout::Kind::OnWhite, {0, 0, photo.width, photo.height}, {photo.width, rounded(photo.width / aspect)}};
        return {PaperLayout::Kind::OnWhite, {0, 0, photo.width, photo.height}, {rounded(photo.height * aspect), photo.height}};
    case PaperFill::OwnFrame: {
        const Frame region = ownFrame(fit, photo, aspect);
        const Frame largest = largestFrame(photo, aspect);
        // The largest frame of a photo of the paper's shape would cut less than a hundredth.
        if (fits && region.width == largest.width && region.height == largest.height)
            return {};
        return {PaperLayout::Kind::Cut, region, {}};
    }
    case PaperFill::FillPaper:
        break;
    }
    if (fits)
        return {};
    // FillPaper arrives here through the switch's break.
    return {PaperLayout::Kind::Cut, fillFrame(photo, aspect), {}};
}

namespace {

using TurboJpeg = std::unique_ptr<void, decltype(&tjDestroy)>;

[[noreturn]] void failCut(const TurboJpeg& handle, const std::string& path)
{
    throw Error("Cannot cut JPEG file " + path + ": " + tjGetErrorStr2(handle.get()));
}

// The stored rectangle that shows as region once a picture of stored pixels is turned as
// orientation says.
Frame storedRegion(const Frame& region, PixelSize stored, int orientation)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Two opposite corners (last pixel inclusive) are mapped separately. min and abs rebuild the
    // rectangle because a turn can swap which corner comes first.
    storedPlace(orientation, stored.width, stored.height, region.x, region.y, x1, y1);
    storedPlace(orientation, stored.width, stored.height, region.x + region.width - 1, region.y + region.height - 1, x2, y2);
    return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1};
}

// The pixels of region of an upright picture, or the picture centred on a white sheet.
DecodedPhoto laidOut(DecodedPhoto photo, const PaperLayout& layout)
{
    const bool cut = layout.kind == PaperLayout::Kind::Cut;
    const Frame& region = layout.region;
    DecodedPhoto out;
    out.width = cut ? region.width : layout.sheet.width;
    out.height = cut ? region.height : layout.sheet.height;
    out.exif = std::move(photo.exif);
    // Every byte starts white. A cut overwrites all of them; on a sheet, the border stays white.
    out.rgb.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3, 255);
    // The kept rows' pixels, from (fromX, fromY) of the photo to (toX, toY) of the result.
    const int fromX = cut ? region.x : 0, fromY = cut ? region.y : 0;
    // For example, a 4000×2000 photo on a 4000×2667 sheet gives toY = 333.
    const int toX = cut ? 0 : (out.width - photo.width) / 2, toY = cut ? 0 : (out.height - photo.height) / 2;
    const int columns = cut ? region.width : photo.width, rows = cut ? region.height : photo.height;
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.rgb.data() + ((static_cast<std::size_t>(toY + y) * static_cast<std::size_t>(out.width)) + static_cast<std::size_t>(toX)) * 3,
                    photo.rgb.data() + ((static_cast<std::size_t>(fromY + y) * static_cast<std::size_t>(photo.width)) + static_cast<std::size_t>(fromX)) * 3,
                    static_cast<std::size_t>(columns) * 3);
    return out;
}

} // namespace

std::string cutJpeg(std::string_view jpeg, const Frame& region, const std::string& path)
{
    const TurboJpeg handle(tjInitTransform(), tjDestroy);
    if (!handle)
        throw Error("Cannot cut JPEG file " + path + ": " + tjGetErrorStr2(nullptr));
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
    int width = 0, height = 0, sampling = 0, colours = 0;
    // Only the header is read here, for size and sampling; no pixels are decoded.
    if (tjDecompressHeader3(handle.get(), bytes, static_cast<unsigned long>(jpeg.size()), &width, &height, &sampling, &colours) != 0)
        failCut(handle, path);
    const std::optional<JpegHead> head = jpegHead(jpeg);
    const int orientation = head ? head->orientation : 1;
    const PixelSize stored{width, height};
    // Orientations 5 to 8 turn the picture by a quarter, so the upright width and height swap.
    const PixelSize upright = orientation >= 5 ? PixelSize{height, width} : stored;
    // Region is in upright coordinates, so it is checked against the upright size.
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 || region.x + region.width > upright.width
        || region.y + region.height > upright.height)
        throw Error("Cannot cut JPEG file " + path + ": the frame lies outside its " + std::to_string(upright.width) + "x"
                    + std::to_string(upright.height) + " pixels");
    Frame cut = storedRegion(region, stored, orientation);
    // An unknown sampling has no grid of its own: the largest block is every sampling's multiple.
    const int blockWidth = sampling >= 0 && sampling < TJ_NUMSAMP ? tjMCUWidth[sampling] : 32;
    const int blockHeight = sampling >= 0 && sampling < TJ_NUMSAMP ? tjMCUHeight[sampling] : 32;
    // The crop's origin must sit on a block boundary, so it is moved down while its size is kept.
    // For example, with a block of 16, x = 37 becomes 32, and the cut starts 5 pixels earlier.
    cut.x -= cut.x % blockWidth;
    cut.y -= cut.y % blockHeight;
    tjtransform transform{};
    transform.r = {cut.x, cut.y, cut.width, cut.height};
    transform.op = TJXOP_NONE;
    transform.options = TJXOPT_CROP;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int failed = tjTransform(handle.get(), bytes, static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &transform, 0);
    // The output buffer is taken over before the check, so it is freed with tjFree on the failure
    // path as well.
    const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(out, tjFree);
    if (failed != 0)
        failCut(handle, path);
    return std::string(reinterpret_cast<const char*>(out), outSize);
}

std::string paperJpeg(const std::string& path, const PaperLayout& layout)
{
    // A JPEG cut needs no decoding. A JPEG on a white sheet, or any other format, goes through
    // decodePhoto.
    if (layout.kind == PaperLayout::Kind::Cut && photoFormatOf(path) == PhotoFormat::Jpeg)
        return cutJpeg(wholeFile(path), layout.region, path);
    DecodedPhoto photo = decodePhoto(path);
    const Frame& region = layout.region;
    // These checks keep laidOut's row copies inside the photo's pixels and inside the sheet.
    if (layout.kind == PaperLayout::Kind::Cut
        && (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 || region.x + region.width > photo.width
            || region.y + region.height > photo.height))
        throw Error("Cannot cut photo " + path + ": the frame lies outside its " + std::to_string(photo.width) + "x"
                    + std::to_string(photo.height) + " pixels");
    if (layout.kind == PaperLayout::Kind::OnWhite && (layout.sheet.width < photo.width || layout.sheet.height < photo.height))
        throw Error("Cannot lay photo " + path + " on paper: its sheet is smaller than its pixels");
    return encodeJpeg(laidOut(std::move(photo), layout), 95);
}

} // namespace fotozam::order
