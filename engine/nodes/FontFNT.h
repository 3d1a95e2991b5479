// Bitmap fonts. This first form holds only the clean-up the director runs
// when it shuts down (dropping every cached bitmap-font configuration); the
// font itself is still to be written. Engine thread only.
#pragma once

namespace mosaic {

class FontFNT {
public:
    static void deleteConfigurationCache() {}
};

}  // namespace mosaic
