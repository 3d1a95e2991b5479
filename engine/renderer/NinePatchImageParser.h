// Reads the cap insets of a nine-patch image (".9.png") from the one-pixel
// black border its author drew: the top row marks the stretchable columns,
// the left column the stretchable rows. The texture cache and the
// sprite-frame cache record the result on textures. Any thread for parsing
// (the result is scaled by the director's content scale factor, read on the
// engine thread).
#pragma once

#include <string>

#include "core/Geometry.h"

namespace mosaic {

class Image;

class NinePatchImageParser {
public:
    NinePatchImageParser() = default;
    // frame: the part of the image to read, in pixels; rotated: stored turned
    // a quarter turn, as sprite sheets keep some frames.
    NinePatchImageParser(Image* image, const Rect& frame, bool rotated);
    virtual ~NinePatchImageParser() = default;

    void setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated);

    // Longer than six characters and ending in ".9.png".
    static bool isNinePatchImage(const std::string& path);

    // The insets in points, origin top left; a zero rectangle (and a log
    // line) when the image is missing, not RGBA8888 or smaller than the frame.
    Rect parseCapInset() const;

private:
    // (start, end) of the marked run along one row or column of the frame.
    Vec2 scanMargin(int x, int y, int stepX, int stepY, int length) const;

    Image* _image = nullptr;  // not owned
    Rect _imageFrame;
    bool _isRotated = false;
};

}  // namespace mosaic
