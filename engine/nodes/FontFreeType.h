// TrueType fonts. This first form holds only the clean-up the director runs
// when it shuts down (the FreeType library and the font-file data); the font
// itself is still to be written. Engine thread only.
#pragma once

namespace mosaic {

class FontFreeType {
public:
    static void releaseLibrary() {}
};

}  // namespace mosaic
