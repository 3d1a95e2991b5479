// Sprite sheets of formats 0 to 3 read into the sprite-frame cache: pixels to
// points, aliases, meshes, nine-patch frames, sheet pixel formats, loading
// twice; damaged sheets load what is valid and log what is not; the game's
// own sheets as a real-world check.
#include "renderer/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/SpriteTestSupport.h"
#include "renderer/TextureTestSupport.h"

using namespace mosaic;
using spritedemo::Canvas;
using spritedemo::frame2;
using spritedemo::sheetText;

namespace {

// Writes small sprite sheets and textures to disk, loads them through the shared sprite-frame
// cache and compares the frames found by name with the numbers written into the sheets. The
// fixture supplies the path for this: a texture file is written first, then the sheet text is
// saved and loaded with it, then frames are looked up. The cache is a singleton and the helper
// saves each sheet under one file name, so frames from an earlier load in the same test stay
// visible until the cache is destroyed. The two table-driven tests therefore destroy it before
// each case, and capture the log around the load alone.
class SpriteFrameCacheTest : public spritetest::SpriteTest {
protected:
    // A size x size opaque grey texture file (64 x 64 unless asked).
    std::string texturePng(const std::string& name = "sheet.png", int size = 64) {
        Canvas canvas(size, size);
        canvas.fill(0, 0, size, size, Color4B::GRAY);
        // The returned path is what load() expects as its texture argument, so the file exists
        // before the sheet that uses it is read.
        return writePng(name, canvas);
    }

    // Writes the sheet and loads it with the texture file.
    void load(const std::string& sheetText, const std::string& texture) {
        // A second load in one test overwrites this file, so the cache then sees the same sheet
        // path with different contents.
        const std::string sheet = writeText("sheet.plist", sheetText);
        cache()->addSpriteFramesWithFile(sheet, texture);
    }

    // Fetched afresh on each use instead of being stored, because the table-driven tests destroy
    // the instance and a kept pointer would dangle.
    static SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
    // Gives null for a name the cache does not hold, which the damaged-sheet tests use to show
    // that a frame was skipped.
    static SpriteFrame* frame(const std::string& name) { return cache()->getSpriteFrameByName(name); }

    // The checks are non-fatal, so one wrong rectangle reports all of its wrong parts. The float
    // comparison allows a few units of rounding, enough for values divided by a content scale.
    static void expectRect(const Rect& r, float x, float y, float w, float h) {
        EXPECT_FLOAT_EQ(r.origin.x, x);
        EXPECT_FLOAT_EQ(r.origin.y, y);
        EXPECT_FLOAT_EQ(r.size.width, w);
        EXPECT_FLOAT_EQ(r.size.height, h);
    }

    // The rectangle spans x 8 to 18 and y 16 to 26, inside the default 64 x 64 page, so a test
    // that uses it fails for what it puts in extra and not for the frame's place. The extra text
    // goes inside the frame's dictionary and must consist of whole key and value pairs.
    static std::string format3Frame(const std::string& name, const std::string& extra) {
        return "<key>" + name +
               "</key><dict><key>spriteSize</key><string>{10,10}</string>"
               "<key>spriteOffset</key><string>{0,0}</string>"
               "<key>spriteSourceSize</key><string>{10,10}</string>"
               "<key>textureRect</key><string>{{8,16},{10,10}}</string>"
               "<key>textureRotated</key><false/>" +
               extra + "</dict>\n";
    }
};

TEST_F(SpriteFrameCacheTest, Format2FrameInPixelsBecomesPointsAtTheContentScale) {
    director->setContentScaleFactor(2.0f);
    load(sheetText(frame2("a.png", "{{2,4},{30,40}}", true, "{1,-1}", "{34,44}"), 2), texturePng());
    SpriteFrame* a = frame("a.png");
    ASSERT_NE(a, nullptr);
    // Each pixel value is divided by the content scale of 2: (2, 4, 30, 40) becomes (1, 2, 15,
    // 20). The pixel rectangle below keeps the sheet's own numbers.
    expectRect(a->getRect(), 1, 2, 15, 20);
    expectRect(a->getRectInPixels(), 2, 4, 30, 40);
    // The offset and the untrimmed size are scaled like the rectangle: {1,-1} gives (0.5, -0.5)
    // and {34,44} gives 17 x 22.
    EXPECT_EQ(a->getOffset(), Vec2(0.5f, -0.5f));
    EXPECT_EQ(a->getUntrimmedSize(), Size(17, 22));
    EXPECT_TRUE(a->isRotated());
    EXPECT_FALSE(a->hasAnchorPoint());
    EXPECT_FALSE(a->hasCenterRect());
    // The sheet is known by the path it was loaded from, and the frame can be traced back to that
    // path.
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(path("sheet.plist")));
    EXPECT_EQ(cache()->getSheetOfFrame("a.png"), path("sheet.plist"));
}

TEST_F(SpriteFrameCacheTest, Format0NumbersAndFormat1IgnoresRotation) {
    // Format 0 stores each number under its own key, where format 2 packs them into strings such
    // as "{{2,4},{30,40}}". Integers and reals are mixed here so that both are read, with a
    // fraction in y and offsetX to show that nothing is rounded.
    const std::string format0 =
        "<key>old.png</key><dict><key>x</key><integer>3</integer><key>y</key><real>5.5</real>"
        "<key>width</key><integer>20</integer><key>height</key><integer>10</integer>"
        "<key>offsetX</key><real>1.25</real><key>offsetY</key><integer>-2</integer>"
        "<key>originalWidth</key><integer>-20</integer><key>originalHeight</key><integer>12</integer></dict>\n";
    load(sheetText(format0, 0), texturePng());
    SpriteFrame* old = frame("old.png");
    ASSERT_NE(old, nullptr);
    expectRect(old->getRect(), 3, 5.5f, 20, 10);
    EXPECT_EQ(old->getOffset(), Vec2(1.25f, -2));
    EXPECT_EQ(old->getUntrimmedSize(), Size(20, 12)) << "a negative original width counts as its size";

    // The sheet text asks for rotation, so the expectation below fails if the flag is honoured for
    // format 1.
    load(sheetText(frame2("one.png", "{{0,0},{8,8}}", true, "{0,0}", "{8,8}"), 1), texturePng());
    ASSERT_NE(frame("one.png"), nullptr);
    EXPECT_FALSE(frame("one.png")->isRotated()) << "format 1 has no rotated frames";
}

TEST_F(SpriteFrameCacheTest, Format3AliasesMeshAndAnchor) {
    // The mesh is a 10 x 10 square of two triangles sharing the corners 0 and 2. Vertices are
    // pairs of x and y in the image; the UVs are the same corners in texture pixels, moved by the
    // rectangle's origin: (10, 10) becomes (18, 26).
    const std::string extra =
        "<key>aliases</key><array><string>first alias</string><string>second alias</string></array>"
        "<key>anchor</key><string>{0.25,0.75}</string>"
        "<key>vertices</key><string>0 0 10 0 10 10 0 10</string>"
        "<key>verticesUV</key><string>8 16 18 16 18 26 8 26</string>"
        "<key>triangles</key><string>0 1 2 2 3 0</string>";
    load(sheetText(format3Frame("mesh.png", extra), 3), texturePng());
    SpriteFrame* mesh = frame("mesh.png");
    ASSERT_NE(mesh, nullptr);
    // Pointer equality shows that an alias is a second name for the same frame and not a copy of
    // it.
    EXPECT_EQ(frame("first alias"), mesh);
    EXPECT_EQ(frame("second alias"), mesh);
    expectRect(mesh->getRect(), 8, 16, 10, 10);
    EXPECT_EQ(mesh->getAnchorPoint(), Vec2(0.25f, 0.75f));

    // Fatal, as are the two count checks below, because the code after them reads the vertex and
    // index arrays through raw pointers.
    ASSERT_TRUE(mesh->hasPolygonInfo());
    const TrianglesCommand::Triangles& t = mesh->getPolygonInfo().triangles;
    ASSERT_EQ(t.vertCount, 4);
    ASSERT_EQ(t.indexCount, 6);
    // y counts down from the top of the untrimmed image.
    EXPECT_EQ(t.verts[0].vertices, Vec3(0, 10, 0));
    // Vertex 2 is written as (10, 10), and y is turned over within the height of 10: 10 - 10 = 0.
    // Vertex 0 goes the other way, from y 0 to 10.
    EXPECT_EQ(t.verts[2].vertices, Vec3(10, 0, 0));
    // Texture pixels are divided by the page size: 18 / 64 = 0.28125 across and 26 / 64 = 0.40625
    // down.
    EXPECT_FLOAT_EQ(t.verts[2].texCoords.u, 18 / 64.0f);
    EXPECT_FLOAT_EQ(t.verts[2].texCoords.v, 26 / 64.0f);
    EXPECT_EQ(t.verts[1].colors, Color4B::WHITE);
    EXPECT_EQ(std::vector<unsigned short>(t.indices, t.indices + 6), (std::vector<unsigned short>{0, 1, 2, 2, 3, 0}));

    // A clone keeps the mesh but not the anchor.
    SpriteFrame* copy = mesh->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->hasAnchorPoint());
    EXPECT_TRUE(copy->hasPolygonInfo());
    // Different pointers mean the clone has a vertex array of its own, so a change to one mesh
    // does not reach the other.
    EXPECT_NE(copy->getPolygonInfo().triangles.verts, t.verts);

    // A sprite of the frame draws the mesh.
    Sprite* sprite = Sprite::createWithSpriteFrameName("second alias");
    ASSERT_NE(sprite, nullptr);
    // Creating the sprite through an alias checks that the name lookup, the mesh and the anchor
    // all carry over to the sprite.
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.25f, 0.75f));
}

TEST_F(SpriteFrameCacheTest, LoadingASheetAgainKeepsTheFirstFrames) {
    const std::string png = texturePng();
    load(sheetText(frame2("a.png", "{{0,0},{8,8}}", false, "{0,0}", "{8,8}"), 2), png);
    SpriteFrame* first = frame("a.png");
    ASSERT_NE(first, nullptr);
    // The same sheet path now holds a different rectangle for a.png and a new b.png. The known
    // name must be left alone while the new one is added, so a sheet already loaded is still read
    // again.
    load(sheetText(frame2("a.png", "{{8,8},{4,4}}", false, "{0,0}", "{4,4}") +
                       frame2("b.png", "{{0,0},{2,2}}", false, "{0,0}", "{2,2}"),
                   2),
         png);
    // The same object with its old rectangle: a holder of the first frame sees no change after the
    // second load.
    EXPECT_EQ(frame("a.png"), first);
    expectRect(first->getRect(), 0, 0, 8, 8);
    EXPECT_NE(frame("b.png"), nullptr);
    // Two names in total, so the repeated a.png was not counted twice.
    EXPECT_EQ(cache()->getSpriteFrameCount(), 2u);
}

TEST_F(SpriteFrameCacheTest, NinePatchFrameRecordsItsCapInsetsOnTheTexture) {
    // Frame (0, 0, 5, 5): top row alpha 0, 0, 255, 255, 0; left column
    // alpha 0, 255, 255, 0, 0.
    Canvas canvas(16, 16);
    // The opaque run in the top row covers x 2 and 3, and the run in the left column below covers
    // y 1 and 2. Start and length of the runs give the expected cap insets: x 2, width 2, y 1,
    // height 2.
    canvas.fill(2, 0, 2, 1, Color4B::BLACK);
    canvas.fill(0, 1, 1, 2, Color4B::BLACK);
    canvas.fill(8, 8, 8, 8, Color4B::WHITE);
    const std::string png = writePng("nine.png", canvas);
    load(sheetText(frame2("button.9.png", "{{0,0},{5,5}}", false, "{0,0}", "{5,5}") +
                       frame2("plain.png", "{{8,8},{8,8}}", false, "{0,0}", "{8,8}"),
                   2),
         png);
    SpriteFrame* button = frame("button.9.png");
    ASSERT_NE(button, nullptr);
    Texture2D* texture = button->getTexture();
    // The insets are kept by the texture and asked for per frame, so one page can hold nine-patch
    // and plain frames together.
    ASSERT_TRUE(texture->hasNinePatchInfo());
    expectRect(texture->getSpriteFrameCapInset(button), 2, 1, 2, 2);
}

TEST_F(SpriteFrameCacheTest, SheetPixelFormatAppliesToItsTextureOnly) {
    const PixelFormat before = Texture2D::getDefaultPixelFormat();
    // If the default were already RGBA4444, the texture would get that format without the sheet's
    // key having any effect and the test would prove nothing.
    ASSERT_NE(before, PixelFormat::RGBA4444);
    load(sheetText(frame2("a.png", "{{0,0},{8,8}}", false, "{0,0}", "{8,8}"), 2,
                   "<key>pixelFormat</key><string>RGBA4444</string>"),
         texturePng());
    ASSERT_NE(frame("a.png"), nullptr);
    EXPECT_EQ(frame("a.png")->getTexture()->getPixelFormat(), PixelFormat::RGBA4444);
    // Checked after the load, so a default changed for this texture and not put back would show
    // here and would affect later textures.
    EXPECT_EQ(Texture2D::getDefaultPixelFormat(), before);
}

TEST_F(SpriteFrameCacheTest, DamagedSheetsLoadWhatIsValidAndLogTheRest) {
    const std::string good = frame2("good.png", "{{0,0},{8,8}}", false, "{0,0}", "{8,8}");
    // Three vertices, so the valid indices are 0 to 2 and a matching UV list needs six numbers.
    // The mesh cases below each break one of these rules.
    const std::string meshOf = "<key>vertices</key><string>0 0 10 0 10 10</string>";
    struct Case {
        const char* what;
        std::string text;
        bool textureExists;
        std::vector<std::string> loaded;      // frames that must be there
        std::vector<std::string> missing;     // frames that must not
        std::string logged;                   // part of a log line
        bool meshless;                        // "good3.png" loaded without its mesh
    };
    const std::string full = sheetText(good + frame2("other.png", "{{8,8},{8,8}}", false, "{0,0}", "{8,8}"), 2);
    // Damage has three reaches. A sheet that cannot be read, has an unknown format, or lacks its
    // texture or frames dictionary loads nothing. A bad frame entry is dropped while good.png
    // beside it still loads. A bad mesh costs the frame its mesh alone: good3.png is there,
    // without polygon info. Index 7 and index -1 both miss the three vertices, and the negative
    // one must be caught before it is narrowed to an unsigned index, where it would become 65535.
    const Case cases[] = {
        {"truncated file", full.substr(0, full.size() / 2), true, {}, {"good.png", "other.png"},
         "cannot be read as a sprite sheet", false},
        {"malformed rectangle", sheetText(good + frame2("bad.png", "{{1,2},{oops}}", false, "{0,0}", "{8,8}"), 2),
         true, {"good.png"}, {"bad.png"}, "frame \"bad.png\"", false},
        {"malformed source size", sheetText(good + frame2("bad.png", "{{1,2},{3,4}}", false, "{0,0}", "{x}"), 2),
         true, {"good.png"}, {"bad.png"}, "\"sourceSize\"", false},
        {"negative rectangle", sheetText(good + frame2("bad.png", "{{1,2},{-3,4}}", false, "{0,0}", "{3,4}"), 2),
         true, {"good.png"}, {"bad.png"}, "\"frame\"", false},
        {"mesh index out of range",
         sheetText(format3Frame("good3.png", meshOf + "<key>verticesUV</key><string>0 0 1 0 1 1</string>"
                                                      "<key>triangles</key><string>0 1 7</string>"),
                   3),
         true, {"good3.png"}, {}, "names a vertex that does not exist", true},
        {"negative mesh index",
         sheetText(format3Frame("good3.png", meshOf + "<key>verticesUV</key><string>0 0 1 0 1 1</string>"
                                                      "<key>triangles</key><string>0 -1 2</string>"),
                   3),
         true, {"good3.png"}, {}, "names a vertex that does not exist", true},
        {"fewer UVs than vertices",
         sheetText(format3Frame("good3.png", meshOf + "<key>verticesUV</key><string>0 0 1 0</string>"
                                                      "<key>triangles</key><string>0 1 2</string>"),
                   3),
         true, {"good3.png"}, {}, "\"verticesUV\"", true},
        {"odd vertex list",
         sheetText(format3Frame("good3.png", "<key>vertices</key><string>0 0 10</string>"
                                             "<key>verticesUV</key><string>0 0 1</string>"
                                             "<key>triangles</key><string>0 0 0</string>"),
                   3),
         true, {"good3.png"}, {}, "\"vertices\"", true},
        {"triangles not in threes",
         sheetText(format3Frame("good3.png", meshOf + "<key>verticesUV</key><string>0 0 1 0 1 1</string>"
                                                      "<key>triangles</key><string>0 1</string>"),
                   3),
         true, {"good3.png"}, {}, "\"triangles\"", true},
        {"missing texture", full, false, {}, {"good.png"}, "no texture", false},
        {"frame entry not a dictionary", sheetText(good + "<key>odd.png</key><string>x</string>\n", 2), true,
         {"good.png"}, {"odd.png"}, "is not a dictionary", false},
        {"unknown format", sheetText(good, 7), true, {}, {"good.png"}, "format 7", false},
        {"no frames dictionary",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><string>none</string></dict></plist>",
         true, {}, {}, "no \"frames\" dictionary", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Names repeat between cases and loaded frames are kept, so without this good.png from an
        // earlier case would satisfy a lookup that should fail.
        SpriteFrameCache::destroyInstance();
        // For the missing-texture case the path is made but no file is written to it.
        const std::string png = c.textureExists ? texturePng() : path("absent.png");
        // Starts after the texture is written, so the captured lines come from loading the sheet.
        texturetest::LogCapture log;
        load(c.text, png);
        const std::vector<std::string> lines = log.lines();
        bool found = false;
        // A match on part of a line is enough, and lines about other matters do not fail the case.
        for (const std::string& line : lines) found = found || line.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << "no log line with \"" << c.logged << "\"";
        for (const std::string& name : c.loaded) EXPECT_NE(frame(name), nullptr) << name;
        for (const std::string& name : c.missing) EXPECT_EQ(frame(name), nullptr) << name;
        if (c.meshless) {
            ASSERT_NE(frame("good3.png"), nullptr);
            EXPECT_FALSE(frame("good3.png")->hasPolygonInfo());
            // Losing the mesh must not make the frame unusable: a sprite can still be created from
            // it.
            EXPECT_NE(Sprite::createWithSpriteFrameName("good3.png"), nullptr);
        }
    }
}

// A frame must lie on its texture page (a rotated frame lies on its side,
// its width running down the page), and so must the texture coordinates of
// its mesh: one reaching past the page would draw whatever the texture
// coordinates reach, so it is skipped with a log line naming the sheet and
// the frame. Frames touching the page's edges, rotated frames and trimmed
// frames with offsets are loaded as they are, meshes included.
TEST_F(SpriteFrameCacheTest, FramesReachingPastTheirTexturePageAreSkippedWithALogLine) {
    // The numbers are passed as text and go into the sheet unchanged. The original size stays 8 x
    // 8, so the rectangle alone decides the outcome.
    auto format0 = [](const char* x, const char* y, const char* width, const char* height) {
        return sheetText(std::string("<key>f.png</key><dict><key>x</key><real>") + x + "</real><key>y</key><real>" + y +
                             "</real><key>width</key><real>" + width + "</real><key>height</key><real>" + height +
                             "</real><key>originalWidth</key><integer>8</integer>"
                             "<key>originalHeight</key><integer>8</integer></dict>\n",
                         0);
    };
    auto format2 = [](const char* rect, bool rotated, const char* offset = "{0,0}", const char* source = "{8,8}") {
        return sheetText(frame2("f.png", rect, rotated, offset, source), 2);
    };
    auto format3 = [](const char* textureRect, const char* spriteSize) {
        return sheetText(std::string("<key>f.png</key><dict><key>spriteSize</key><string>") + spriteSize +
                             "</string><key>spriteOffset</key><string>{0,0}</string>"
                             "<key>spriteSourceSize</key><string>" + spriteSize +
                             "</string><key>textureRect</key><string>" + textureRect +
                             "</string><key>textureRotated</key><false/></dict>\n",
                         3);
    };
    // The vertices stay the same in each case and just the UVs vary, so a sheet can have a
    // rectangle that fits and a mesh that does not. With the rectangle ending at 54 + 10 = 64, a
    // UV of 65 is the only thing out of place.
    auto format3Mesh = [](const char* textureRect, const char* spriteSize, const char* uvs, bool rotated = false,
                          const char* offset = "{0,0}", const char* source = "{10,10}") {
        return sheetText(std::string("<key>f.png</key><dict><key>spriteSize</key><string>") + spriteSize +
                             "</string><key>spriteOffset</key><string>" + offset +
                             "</string><key>spriteSourceSize</key><string>" + source +
                             "</string><key>textureRect</key><string>" + textureRect +
                             "</string><key>textureRotated</key>" + (rotated ? "<true/>" : "<false/>") +
                             "<key>vertices</key><string>0 0 10 0 10 10 0 10</string>"
                             "<key>verticesUV</key><string>" + uvs +
                             "</string><key>triangles</key><string>0 1 2 2 3 0</string></dict>\n",
                         3);
    };
    // The limits are inclusive: 56 + 8 = 64 touches the edge and loads, 57 + 8 = 65 does not. The
    // two rotated format 2 cases catch a forgotten swap of width and height from both sides.
    // {{0,40},{30,8}} runs down to 40 + 30 = 70 and is refused, though unrotated it would end at
    // 48. {{40,0},{30,8}} reaches across to 40 + 8 = 48 and is kept, though unrotated it would end
    // at 70. A negative width of -8 from x 4 reaches to -4.
    const struct {
        const char* what;
        int page;  // pixels wide and high
        std::string sheet;
        bool loaded;
    } cases[] = {
        {"far outside a 1024 page", 1024, format2("{{5000,5000},{100,100}}", false), false},
        {"sizes of 1e30", 1024, format2("{{0,0},{1e30,1e30}}", false), false},
        {"an 8 x 8 frame on a 1 x 1 page", 1, format2("{{0,0},{8,8}}", false), false},
        {"one pixel past the right edge", 64, format2("{{57,0},{8,8}}", false), false},
        {"one pixel past the top edge", 64, format2("{{0,57},{8,8}}", false), false},
        {"left of the page", 64, format2("{{-1,0},{8,8}}", false), false},
        {"rotated, its width running past the bottom", 64, format2("{{0,40},{30,8}}", true), false},
        {"format 0, past the top edge", 64, format0("0", "60", "8", "8"), false},
        {"format 0, a negative width reaching left of the page", 64, format0("4", "0", "-8", "8"), false},
        {"format 3, past the right edge", 64, format3("{{60,0},{10,10}}", "{10,10}"), false},
        {"format 3, mesh coordinates past the right edge", 64,
         format3Mesh("{{54,0},{10,10}}", "{10,10}", "54 0 65 0 65 10 54 10"), false},
        {"format 3, mesh coordinates left of the page", 64,
         format3Mesh("{{0,0},{10,10}}", "{10,10}", "-1 0 9 0 9 10 -1 10"), false},
        {"format 3, mesh coordinates past the top edge", 64,
         format3Mesh("{{0,54},{10,10}}", "{10,10}", "0 54 10 54 10 65 0 65"), false},
        {"format 3, mesh coordinates far off a 1 x 1 page", 1,
         format3Mesh("{{0,0},{1,1}}", "{1,1}", "0 0 5000 0 5000 5000 0 5000"), false},
        {"the whole page", 64, format2("{{0,0},{64,64}}", false), true},
        {"touching the top-right corner", 64, format2("{{56,56},{8,8}}", false), true},
        {"rotated, lying on its side within the page", 64, format2("{{40,0},{30,8}}", true), true},
        {"trimmed, with an offset", 64, format2("{{8,8},{16,16}}", false, "{4,-4}", "{32,32}"), true},
        {"one pixel on a 1 x 1 page", 1, format2("{{0,0},{1,1}}", false, "{0,0}", "{1,1}"), true},
        {"format 0, touching the bottom-right corner", 64, format0("56", "56", "8", "8"), true},
        {"format 3, touching the right edge", 64, format3("{{54,0},{10,10}}", "{10,10}"), true},
        {"format 3, a mesh touching the top-right corner", 64,
         format3Mesh("{{54,54},{10,10}}", "{10,10}", "54 54 64 54 64 64 54 64"), true},
        {"format 3, rotated, a mesh on its side within the page", 64,
         format3Mesh("{{40,0},{24,8}}", "{24,8}", "40 0 48 0 48 24 40 24", true, "{0,0}", "{24,8}"), true},
        {"format 3, trimmed, with an offset and a mesh", 64,
         format3Mesh("{{0,0},{10,10}}", "{10,10}", "0 0 10 0 10 10 0 10", false, "{2,-2}", "{20,20}"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteFrameCache::destroyInstance();
        // The page size is part of the file name because textures are cached by path: a shared
        // name could hand a 1 x 1 case the 64 x 64 page of the case before.
        const std::string png = texturePng("page" + std::to_string(c.page) + ".png", c.page);
        texturetest::LogCapture log;
        load(c.sheet, png);
        const std::vector<std::string> lines = log.lines();
        const std::string named = "frame \"f.png\" of \"" + path("sheet.plist") + "\"";
        bool logged = false;
        for (const std::string& line : lines) {
            // Both parts must be in the same line, so a message about the frame and an unrelated
            // "outside" elsewhere do not add up to a pass.
            logged = logged || (line.find(named) != std::string::npos && line.find("outside") != std::string::npos);
        }
        if (c.loaded) {
            ASSERT_NE(frame("f.png"), nullptr);
            // A valid frame must load silently. The message is built when the check fails, which
            // means there is a line, so front() is not called on an empty list.
            EXPECT_TRUE(lines.empty()) << lines.front();
            // The sheet's own text tells whether a mesh is due, so a mesh within the page must
            // survive and a plain frame must not gain one.
            EXPECT_EQ(frame("f.png")->hasPolygonInfo(), c.sheet.find("verticesUV") != std::string::npos);
        } else {
            EXPECT_EQ(frame("f.png"), nullptr);
            EXPECT_TRUE(logged) << "no log line naming the sheet and the frame";
            // A skipped frame yields no sprite either, instead of one with an empty or stretched
            // picture.
            EXPECT_EQ(Sprite::createWithSpriteFrameName("f.png"), nullptr);
        }
    }
}

TEST_F(SpriteFrameCacheTest, TheGameSheetsLoad) {
    const std::string folder = std::string(MOSAIC_SOURCE_DIR) + "/resources/sprite_frames/";
    // Calls the cache directly, since load() would write a sheet of its own instead of reading the
    // game's file.
    cache()->addSpriteFramesWithFile(folder + "game.plist", folder + "game.png");
    SpriteFrame* button = frame("continue.png");
    ASSERT_NE(button, nullptr);
    // These numbers come from the game's sheet, so repacking it can move the frame and needs a new
    // expectation here. The frame ends at x 604, well within the 1024-pixel page.
    expectRect(button->getRect(), 4, 4, 600, 168);
    EXPECT_EQ(button->getTexture()->getPixelsWide(), 1024);
    Sprite* sprite = Sprite::createWithSpriteFrameName("continue.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(600, 168));
    // A sprite made by frame name reports that name as its resource, not the path of the sheet or
    // the texture.
    EXPECT_EQ(sprite->getResourceName(), "continue.png");
    EXPECT_EQ(sprite->getResourceType(), 1);
}

}  // namespace
