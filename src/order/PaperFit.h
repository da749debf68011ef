#pragma once

// How a photo fills the print's paper: the part of it kept when its shape differs from the paper's
// (the frame), or white bars around the whole of it, and the JPEG the laboratory gets for it. All
// places are in the pixels of the photo as seen (upright); the file's own turn is applied here.

#include "order/PhotoConversion.h"
#include "order/PrintQuality.h"

#include <string>
#include <string_view>

namespace fotozam::order {

enum class PaperFill {
    FillPaper,   // the photo covers the paper, the surplus cut; the frame placed by itself
    WholePhoto,  // the whole photo on the paper, white bars where the shapes differ
    OwnFrame,    // the paper covered, with a frame the customer moved and sized
};

// A rectangle of the upright photo's pixels.
struct Frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Frame&) const = default;
};

// A photo's choice. across: the paper's long side across the photo's long side (a landscape frame on
// a portrait photo). The own frame is kept in shares of the photo, so that it holds for any print
// size: its centre's place across and down the photo, and its width as a share of the largest frame.
struct PhotoFit {
    PaperFill fill = PaperFill::FillPaper;
    bool across = false;
    double centreX = 0.5;
    double centreY = 0.5;
    double size = 1;
    bool operator==(const PhotoFit&) const = default;
};

// The paper's width over its height as it lies on a photo of this size: its long side along the
// photo's long side (a square photo counts as landscape), or across it.
double paperAspect(PixelSize photo, const PrintSize& paper, bool across);

// Whether the photo's shape is the paper's within 1 %, either way round.
bool fitsPaper(PixelSize photo, const PrintSize& paper);

// The largest frame of aspect (width over height) in the photo, centred.
Frame largestFrame(PixelSize photo, double aspect);

// The fill's frame: the largest, a third of the surplus from the top on a portrait photo (faces sit
// high), centred otherwise.
Frame fillFrame(PixelSize photo, double aspect);

// A frame locked to aspect and inside the photo: its centre and width kept where they can be, made
// smaller where it is larger than the photo allows and at least a tenth of the largest; a frame
// without pixels (or from a file edited by hand) is brought into the photo this way too.
Frame fittedFrame(const Frame& frame, PixelSize photo, double aspect);

// The frame moved by (dx, dy) pixels, kept inside the photo.
Frame movedFrame(const Frame& frame, PixelSize photo, int dx, int dy);

// The frame's width times factor about its centre, within fittedFrame's bounds.
Frame scaledFrame(const Frame& frame, PixelSize photo, double aspect, double factor);

// The own frame of fit in the pixels of a photo of this size on a paper of aspect, fitted (shares
// beyond 0 to 1 taken as the nearest end); and the fit that keeps frame.
Frame ownFrame(const PhotoFit& fit, PixelSize photo, double aspect);
PhotoFit withOwnFrame(PhotoFit fit, const Frame& frame, PixelSize photo, double aspect);

// What is made of a photo for the paper.
struct PaperLayout {
    enum class Kind {
        AsItIs,   // its shape is the paper's already: its own bytes go
        Cut,      // region is kept
        OnWhite,  // laid in the middle of a white sheet of sheet's pixels
    };
    Kind kind = Kind::AsItIs;
    Frame region;
    PixelSize sheet;
};

// AsItIs for a photo or a paper without an area.
PaperLayout paperLayout(PixelSize photo, const PrintSize& paper, const PhotoFit& fit);

// The JPEG cut to region (upright pixels) without decoding it: the stored blocks copied, the cut's
// corner moved to the stored picture's block grid (by less than a block: 8 to 32 pixels, as its
// colour sampling has them), its size kept; every marker (EXIF with its orientation, ICC profile)
// kept. Throws Error naming path for bytes that cannot be cut as a JPEG.
std::string cutJpeg(std::string_view jpeg, const Frame& region, const std::string& path);

// The JPEG the laboratory gets for the photo at path laid out as layout says (not AsItIs): a JPEG's
// cut by cutJpeg, everything else decoded, cut or laid on white and made a JPEG as phone photos are
// (quality 95, colour at every pixel, EXIF kept, upright). Throws Error naming the file for a photo
// that cannot be read.
std::string paperJpeg(const std::string& path, const PaperLayout& layout);

} // namespace fotozam::order
