// The text rasteriser: finding fonts by name in the system and in a bundle
// folder (opening nothing there but regular files), measuring laid-out text, compositing it premultiplied; and the
// predictable test back end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "kit/FreeTypeTextRasteriser.h"
#include "kit/NullTextRasteriser.h"
#include "kit/TemporaryFolders.h"
#include "kit/TextRasteriser.h"

namespace {

// Ends in a slash, so a file name can be appended as it is.
const std::string kBundleFonts = std::string(MOSAIC_SOURCE_DIR) + "/resources/fonts/";

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string comes
// back.
std::string fileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A blank, fully transparent RGBA canvas with rows packed without padding. The tests draw into it
// through bitmap() and then look for ink, meaning any pixel whose alpha is not zero.
struct Picture {
    Picture(int w, int h) : pixels(size_t(w) * h * 4, 0), width(w), height(h) {}
    // Lends out the pixel buffer without copying it, so the Picture must outlive the bitmap.
    kit::RgbaBitmap bitmap() { return {pixels.data(), width, height}; }
    // Four bytes a pixel, row by row: in a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3) * 4
    // = 92. Nothing checks the range, so callers keep x and y inside.
    const std::uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
    int inkedPixels() const {
        int n = 0;
        // Starts at byte 3 and steps by 4, so it reads alpha alone; black ink counts too.
        for (size_t i = 3; i < pixels.size(); i += 4) n += pixels[i] != 0;
        return n;
    }
    // Leftmost and rightmost columns holding ink; (-1, -1) when blank.
    std::pair<int, int> inkColumns() const {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                if (at(x, y)[3]) {
                    if (first < 0) first = x;
                    last = x;
                    // One inked pixel settles the column. As x only grows, the last column to get
                    // here is the rightmost.
                    break;
                }
            }
        }
        return {first, last};
    }
    std::vector<std::uint8_t> pixels;
    int width, height;
};

class FreeTypeTextRasteriserTest : public ::testing::Test {
protected:
    // The second folder does not exist, so every test on this fixture also shows that a missing
    // folder does not spoil the search in the others.
    kit::FreeTypeTextRasteriser rasteriser{{kBundleFonts, "/no/such/folder/"}};

    // Expects success rather than asserting it, since gtest's fatal assertions cannot be used in a
    // function that returns a value. After a failure the caller goes on with whatever the extent
    // holds.
    kit::TextExtent measure(const std::u32string& text, kit::TextStyle style) {
        kit::TextExtent extent;
        EXPECT_TRUE(rasteriser.measure(text, style, &extent));
        return extent;
    }
    kit::TextStyle style(float size = 24.0f) {
        kit::TextStyle s;
        s.fontName = "DejaVu Sans";
        s.fontSize = size;
        return s;
    }
};

TEST_F(FreeTypeTextRasteriserTest, FindsFontsByEveryKindOfName) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"DejaVu Sans", "DejaVuSans.ttf"},               // family
        {"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},      // PostScript name
        {"Roboto-Bold", "Roboto-Bold.ttf"},              // bundle font by PostScript name
        {"fonts/Roboto-Bold.ttf", "Roboto-Bold.ttf"},    // folder and extension ignored
        {"GameSansBlack", "GameSansBlack.ttf"},          // bundle font by file name only
        {"Lato Heavy", "GameSansHeavy.ttf"},             // full name
        {"/somewhere/else/GameSansHeavy.otf", "GameSansHeavy.ttf"},
    };
    for (const Case& c : cases) {
        // Compares the file name only, because the folder of an installed font differs between
        // machines.
        EXPECT_EQ(fileName(rasteriser.findFont(c.name)), c.file) << c.name;
    }
}

// A system font of the same name (another version, other metrics) must not
// take the place of the one the bundle ships, whatever order fontconfig
// lists its fonts in.
TEST(FreeTypeTextRasteriser, BundleFontsWinOverInstalledFontsOfTheSameName) {
    const kit::TemporaryFolders folders;
    ASSERT_FALSE(folders.base().empty());
    const std::string folder = folders.resourceRoot();
    const char* systemFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"};
    for (const char* file : systemFiles) {
        std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        // The bundle gets exact copies of the installed files, so both sides answer to the same
        // names and only the path returned tells which one won.
        std::ofstream(folder + file, std::ios::binary) << in.rdbuf();
    }
    kit::FreeTypeTextRasteriser bundled{{folder}};
    for (const char* name : {"DejaVuSans-Bold", "DejaVu Sans Mono", "DejaVuSans.ttf", "DejaVu Sans Bold"}) {
        // rfind with position 0 can match only at the start, which makes this a "begins with the
        // bundle folder" test.
        EXPECT_EQ(bundled.findFont(name).rfind(folder, 0), 0u) << name << " -> " << bundled.findFont(name);
    }
}

// A pipe (or anything else that blocks when opened) among the bundle's fonts
// is never opened: the fonts beside it and in a folder below are found, and
// making the rasteriser waits on nothing. A writer waits at the pipe's far
// end; a reader opening it would let the writer through at once.
TEST(FreeTypeTextRasteriser, APipeAmongTheBundleFontsIsNeverOpened) {
    // All the setup that may end the test early comes before the thread starts: returning with the
    // thread still joinable would terminate the whole program.
    const kit::TemporaryFolders folders;
    ASSERT_FALSE(folders.base().empty());
    const std::string folder = folders.resourceRoot();
    ASSERT_EQ(::mkdir((folder + "more").c_str(), 0755), 0);
    for (const char* file : {"Roboto-Bold.ttf", "more/GameSansBlack.ttf"}) {
        std::ifstream in(kBundleFonts + fileName(file), std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::ofstream(folder + file, std::ios::binary) << in.rdbuf();
    }
    const std::string pipe = folder + "Blocking.ttf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> writerThrough{false};
    std::thread writer([&] {
        // Opening a pipe for writing blocks until some reader opens it, so the flag set on the
        // next line records that somebody did.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        writerThrough = true;
        if (fd >= 0) ::close(fd);
    });

    {
        kit::FreeTypeTextRasteriser bundled{{folder}};
        // Only non-fatal checks from here to the join, so that a failure cannot leave the writer
        // thread behind.
        EXPECT_EQ(bundled.findFont("Roboto-Bold"), folder + "Roboto-Bold.ttf");
        EXPECT_EQ(bundled.findFont("GameSansBlack"), folder + "more/GameSansBlack.ttf");
    }
    // Must be read before the test opens the pipe itself, as that also lets the writer through and
    // would set the flag.
    const bool opened = writerThrough;
    // Nobody read the pipe: this lets the writer through.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Joined while the reader is still open: a writer that was slow to start also finds a reader
    // there. Closing first could leave it blocked, and the join would never return.
    writer.join();
    if (reader >= 0) ::close(reader);
    EXPECT_FALSE(opened) << "the pipe was opened";
}

TEST_F(FreeTypeTextRasteriserTest, UnknownNamesFallBackToSansSerif) {
    // The empty name asks for the fallback itself, which gives the path to compare with whatever
    // sans-serif font the machine has.
    const std::string fallback = rasteriser.findFont("");
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(rasteriser.findFont("No Such Typeface"), fallback);
    // The two are compared with each other, not with the fallback, so the test does not fix which
    // file stands in for them.
    EXPECT_EQ(rasteriser.findFont("Helvetica-Bold"), rasteriser.findFont("Arial"));
}

TEST_F(FreeTypeTextRasteriserTest, MeasuresLinesAndWidths) {
    const kit::TextExtent one = measure(U"Hello", style());
    EXPECT_GT(one.width, 24);
    EXPECT_GE(one.height, 24);
    EXPECT_LT(one.height, 40);

    const kit::TextExtent two = measure(U"Hello\nworld", style());
    EXPECT_EQ(two.height, 2 * one.height);
    // The width is that of the widest line, so a second line cannot make the text narrower; two
    // pixels are left for rounding.
    EXPECT_GE(two.width, one.width - 2);

    kit::TextStyle spaced = style();
    spaced.lineSpacing = 10.0f;
    // The spacing goes between lines, not after each one: two lines have a single gap, hence 10
    // and not 20.
    EXPECT_EQ(measure(U"Hello\nworld", spaced).height, 2 * one.height + 10);

    const kit::TextExtent wide = measure(U"HelloHello", style());
    EXPECT_GT(wide.width, one.width * 3 / 2);

    const kit::TextExtent empty = measure(U"", style());
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    // A size below one pixel is no error: measure still returns true, with no width.
    EXPECT_EQ(measure(U"Hello", style(0.5f)).width, 0);
}

TEST_F(FreeTypeTextRasteriserTest, WrapsAtSpacesAndInsideOverlongWords) {
    const kit::TextExtent hello = measure(U"Hello", style());
    kit::TextStyle wrapping = style();
    // Room for one "Hello" and two pixels of slack, but not for two words, so the text below
    // breaks at both spaces into three lines.
    wrapping.wrapWidth = float(hello.width + 2);

    const kit::TextExtent words = measure(U"Hello Hello Hello", wrapping);
    EXPECT_EQ(words.height, 3 * hello.height);
    EXPECT_LE(words.width, hello.width + 2);

    // Now not even one word fits, and there is no space to break at, so the break must fall
    // between letters. How many lines result depends on the letter widths, hence "at least two"
    // below.
    wrapping.wrapWidth = float(hello.width / 2);
    const kit::TextExtent broken = measure(U"Hello", wrapping);
    EXPECT_GE(broken.height, 2 * hello.height);
    EXPECT_LE(broken.width, hello.width / 2);
}

TEST_F(FreeTypeTextRasteriserTest, DrawsPremultipliedColour) {
    kit::TextStyle s = style(32.0f);
    s.fill[0] = 255;
    s.fill[1] = 0;
    s.fill[2] = 0;
    // Half-transparent red. Premultiplied, a fully covered pixel holds red 255 * 128 / 255 = 128
    // and alpha 128; pixels at the glyph edges hold less of both.
    s.fill[3] = 128;
    const kit::TextExtent extent = measure(U"Hi", s);
    Picture picture(extent.width, extent.height);
    ASSERT_TRUE(rasteriser.draw(U"Hi", s, 0, 0, extent.width, picture.bitmap()));

    EXPECT_GT(picture.inkedPixels(), 50);
    int solid = 0;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        const std::uint8_t* p = &picture.pixels[i];
        // The rule of premultiplied colour: no channel exceeds alpha. A red of 255 left
        // unmultiplied would break it.
        EXPECT_LE(p[0], p[3]);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        if (p[3] == 128) {
            EXPECT_EQ(p[0], 128);
            ++solid;
        }
    }
    EXPECT_GT(solid, 10) << "the stems of H are fully covered";
}

TEST_F(FreeTypeTextRasteriserTest, AlignsLinesWithinTheBoxAndClipsAtTheEdges) {
    const kit::TextStyle s = style();
    const kit::TextExtent extent = measure(U"Hi", s);
    const int boxWidth = 200;
    struct Case {
        kit::TextAlignment alignment;
        int expectedLeft;
    };
    // The expected left edge follows from the measured width: for text 30 wide in the box of 200
    // it would be 0, 85 and 170.
    const Case cases[] = {
        {kit::TextAlignment::Left, 0},
        {kit::TextAlignment::Centre, (boxWidth - extent.width) / 2},
        {kit::TextAlignment::Right, boxWidth - extent.width},
    };
    for (const Case& c : cases) {
        kit::TextStyle aligned = s;
        aligned.alignment = c.alignment;
        Picture picture(boxWidth, extent.height);
        ASSERT_TRUE(rasteriser.draw(U"Hi", aligned, 0, 0, boxWidth, picture.bitmap()));
        const auto columns = picture.inkColumns();
        // The ink need not begin where the line does, as a glyph has some blank space at its side;
        // four pixels allow for that.
        EXPECT_NEAR(columns.first, c.expectedLeft, 4) << int(c.alignment);
        EXPECT_LE(columns.second, c.expectedLeft + extent.width + 1) << int(c.alignment);
    }

    // Drawn half outside: no write beyond the buffer (the sanitizers watch).
    Picture small(8, 8);
    // The first call starts above and left of the bitmap, the second runs off its right and bottom
    // edges. Clipped text still counts as drawn, so both return true.
    EXPECT_TRUE(rasteriser.draw(U"Hello", s, -10, -10, 8, small.bitmap()));
    EXPECT_TRUE(rasteriser.draw(U"Hello", s, 5, 5, 8, small.bitmap()));
}

TEST_F(FreeTypeTextRasteriserTest, OutlineWidensTheInk) {
    kit::TextStyle plain = style(32.0f);
    kit::TextStyle outlined = plain;
    outlined.strokeSize = 4.0f;
    outlined.stroke[0] = 0;
    outlined.stroke[1] = 0;
    outlined.stroke[2] = 255;
    // Larger than the text, which is drawn at (10, 10), so that the outline has room to grow on
    // all sides without being clipped.
    Picture a(120, 60);
    Picture b(120, 60);
    ASSERT_TRUE(rasteriser.draw(U"Hi", plain, 10, 10, 100, a.bitmap()));
    ASSERT_TRUE(rasteriser.draw(U"Hi", outlined, 10, 10, 100, b.bitmap()));
    EXPECT_GT(b.inkedPixels(), a.inkedPixels() + 50);
    bool blueEdge = false;
    for (size_t i = 0; i < b.pixels.size(); i += 4) blueEdge |= b.pixels[i + 2] > 200;
    EXPECT_TRUE(blueEdge);
}

TEST_F(FreeTypeTextRasteriserTest, CodePointsTheFontLacksComeFromTheFallback) {
    // The bundle's Roboto has no Hebrew; the DejaVu fallback has. Without
    // the fallback the letter would be Roboto's empty-box glyph, and the
    // text would be as wide as that box.
    kit::TextStyle roboto = style();
    roboto.fontName = "Roboto-Bold";
    kit::TextStyle dejavu = style();
    const kit::TextExtent alef = measure(U"\u05D0", roboto);
    // Equal widths show that layout measured the fallback's glyph; the ink counted below shows
    // that drawing found one too.
    EXPECT_EQ(alef.width, measure(U"\u05D0", dejavu).width);
    Picture picture(60, 40);
    ASSERT_TRUE(rasteriser.draw(U"\u05D0", roboto, 0, 0, 60, picture.bitmap()));
    EXPECT_GT(picture.inkedPixels(), 20);
}

TEST(NullTextRasteriser, LaysOutPredictableCells) {
    kit::NullTextRasteriser rasteriser;
    kit::TextStyle style;
    style.fontSize = 20.0f;
    struct Case {
        std::u32string text;
        float wrapWidth;
        float lineSpacing;
        int width, height;
    };
    // A cell is half the font size wide and the full size high, here 10 by 20. With a wrap width
    // of 35 three cells fit, so seven letters make lines of 3, 3 and 1: 30 wide and 60 high. A
    // spacing of 5 between two lines gives 20 + 5 + 20 = 45.
    const Case cases[] = {
        {U"abcde", 0, 0, 50, 20},
        {U"ab\ncdef", 0, 0, 40, 40},
        {U"ab\ncdef", 0, 5, 40, 45},
        {U"abcdefg", 35, 0, 30, 60},
        {U"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        style.wrapWidth = c.wrapWidth;
        style.lineSpacing = c.lineSpacing;
        kit::TextExtent extent;
        ASSERT_TRUE(rasteriser.measure(c.text, style, &extent));
        EXPECT_EQ(extent.width, c.width);
        EXPECT_EQ(extent.height, c.height);
    }
    EXPECT_EQ(rasteriser.findFont("Anything"), "null");
}

TEST(NullTextRasteriser, FillsTheCellsOfDrawnCharacters) {
    kit::NullTextRasteriser rasteriser;
    kit::TextStyle style;
    style.fontSize = 4.0f;
    // Three cells of 2 take 6 of the 10 columns, so right alignment starts the text at 10 - 6 = 4.
    style.alignment = kit::TextAlignment::Right;
    Picture picture(10, 4);
    ASSERT_TRUE(rasteriser.draw(U"a b", style, 0, 0, 10, picture.bitmap()));
    // Cells of 2 x 4 from x = 4: "a" at 4..5, the space at 6..7, "b" at 8..9.
    for (int x = 0; x < 10; ++x) {
        const bool inked = x == 4 || x == 5 || x == 8 || x == 9;
        EXPECT_EQ(picture.at(x, 2)[3], inked ? 255 : 0) << x;
    }
}

// The installed back end is shared by the whole process, so the order matters: installing null
// last brings the default back for the tests that run afterwards.
TEST(TextRasteriser, InstalledBackEndReplacesTheDefault) {
    auto null = std::make_shared<kit::NullTextRasteriser>();
    kit::installTextRasteriser(null);
    EXPECT_EQ(kit::currentTextRasteriser(), null);
    kit::installTextRasteriser(nullptr);
    const auto fallback = kit::currentTextRasteriser();
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback, null);
    EXPECT_FALSE(fallback->findFont("").empty());
}

TEST(TextRasteriser, BlendsOverPremultipliedPixels) {
    struct Case {
        std::uint8_t dst[4];
        std::uint8_t colour[4];
        unsigned coverage;
        std::uint8_t out[4];
    };
    // The colour comes in unmultiplied; its alpha is first scaled by the coverage, then its
    // channels by that alpha: 200 at alpha 128 gives 200 * 128 / 255, about 100. What was there
    // keeps the rest: opaque blue under red at coverage 128 keeps 255 - 128 = 127, and alpha stays
    // 128 + 127 = 255. A colour of alpha 0 changes nothing, even at full coverage.
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}, 255, {255, 255, 255, 255}},
        {{0, 0, 0, 0}, {255, 0, 0, 255}, 128, {128, 0, 0, 128}},
        {{0, 0, 0, 0}, {200, 100, 50, 128}, 255, {100, 50, 25, 128}},
        {{0, 0, 255, 255}, {255, 0, 0, 255}, 128, {128, 0, 127, 255}},
        {{10, 20, 30, 40}, {255, 0, 0, 0}, 255, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        // The blend writes its result in place, so it works on a copy of the constant case.
        std::uint8_t pixel[4] = {c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
        kit::blendPremultiplied(pixel, c.colour, c.coverage);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel[i], c.out[i]) << i;
    }
}

}  // namespace
