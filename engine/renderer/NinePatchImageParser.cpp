// Cap insets from the border of nine-patch images.
#include "renderer/NinePatchImageParser.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/Image.h"

namespace mosaic {

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frame, bool rotated) {
    setSpriteFrameInfo(image, frame, rotated);
}

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frame, bool rotated) {
    _image = image;
    _imageFrame = frame;
    _isRotated = rotated;
}

bool NinePatchImageParser::isNinePatchImage(const std::string& path) {
    static const std::string suffix = ".9.png";
    // The size test runs first because the subtraction is unsigned and would wrap for a shorter
    // path. The match is case-sensitive: "a.9.png" passes, "a.9.PNG" does not.
    return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Walks length pixels from (x, y) by the given step and looks at alpha only, not colour. Alphas 0,
// 0, 255, 255, 0 give (2, 4): the end is exclusive, so end minus start is the run's length. A
// fully transparent line gives (0, 0).
Vec2 NinePatchImageParser::scanMargin(int x, int y, int stepX, int stepY, int length) const {
    const unsigned char* pixels = _image->getData();
    const int width = _image->getWidth();
    // The run begins where the alpha last turned non-zero and ends where it
    // first turns back to zero.
    int start = 0;
    int end = 0;
    unsigned char last = 0;
    for (int i = 0; i < length; ++i) {
        // Computed in size_t so that large images do not overflow int. At width 10, x 2, y 3,
        // stepping right with i 4, the pixel is 3 * 10 + 6 = 36 and its alpha is byte 147.
        const size_t pixel = size_t(y + i * stepY) * size_t(width) + size_t(x + i * stepX);
        const unsigned char alpha = pixels[pixel * 4 + 3];
        if (alpha != last) {
            if (alpha != 0) {
                start = i;
            } else {
                end = i;
                // Only the first run counts; later marks on the same line are ignored.
                break;
            }
        }
        last = alpha;
    }
    return Vec2(float(start), float(end));
}

Rect NinePatchImageParser::parseCapInset() const {
    // The length test also turns away a buffer shorter than its dimensions claim, which the scans
    // would read past.
    if (!_image || !_image->getData() || _image->getRenderFormat() != PixelFormat::RGBA8888 ||
        _image->getDataLen() < ssize_t(_image->getWidth()) * _image->getHeight() * 4) {
        log("NinePatchImageParser::parseCapInset error: the image is missing or not in RGBA8888");
        return Rect();
    }
    const int x = int(_imageFrame.origin.x);
    const int y = int(_imageFrame.origin.y);
    const int frameWidth = int(_imageFrame.size.width);
    const int frameHeight = int(_imageFrame.size.height);
    // The frame keeps its unturned size, so a rotated one covers frameHeight columns and
    // frameWidth rows. Its original top border is then the rightmost column: a 30 x 20 frame at x
    // 100 is scanned along 20 pixels of row and down 30 pixels at x 119.
    const int rowLength = _isRotated ? frameHeight : frameWidth;
    const int columnLength = _isRotated ? frameWidth : frameHeight;
    const int columnX = _isRotated ? x + frameHeight - 1 : x;

    // Both scans must stay inside the image: the frame comes from a file.
    const int imageWidth = _image->getWidth();
    const int imageHeight = _image->getHeight();
    // An empty length passes because scanMargin then reads no pixel.
    const bool rowInside = rowLength <= 0 || (x >= 0 && y >= 0 && y < imageHeight && x + rowLength <= imageWidth);
    const bool columnInside =
        columnLength <= 0 || (columnX >= 0 && columnX < imageWidth && y >= 0 && y + columnLength <= imageHeight);
    if (!rowInside || !columnInside) {
        log("NinePatchImageParser::parseCapInset error: frame (%d, %d, %d, %d) lies outside the %d x %d image", x, y,
            frameWidth, frameHeight, imageWidth, imageHeight);
        return Rect();
    }

    const Vec2 horizontal = scanMargin(x, y, 1, 0, rowLength);
    const Vec2 vertical = scanMargin(columnX, y, 0, 1, columnLength);
    Rect insets;
    if (_isRotated) {
        // In a turned frame the stored top row holds the original left border in reverse, hence
        // the subtraction: with frameHeight 20, a run of (5, 12) gives y 8 and height 7.
        insets.setRect(vertical.y, float(frameHeight) - horizontal.y, vertical.y - vertical.x,
                       horizontal.y - horizontal.x);
    } else {
        insets.setRect(horizontal.x, vertical.x, horizontal.y - horizontal.x, vertical.y - vertical.x);
    }
    // Converts pixels to points: at a scale of 2, an inset of 8 pixels becomes 4.
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

}  // namespace mosaic
