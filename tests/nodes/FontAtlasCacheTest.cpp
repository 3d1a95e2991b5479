// The font-atlas cache: keys built from the TrueType description, atlases
// shared by equal keys, the cache's reference and the labels' references,
// releaseAll purging atlases that labels still hold, and fonts that cannot
// be opened caching nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "nodes/FontTestSupport.h"
#include "nodes/LabelTestSupport.h"

using namespace mosaic;
using fonttest::heavyFont;

namespace {

using FontAtlasCacheTest = fonttest::FontGLTest;
// With a director that runs a scene: bitmap fonts and character maps load
// their images as textures.
using FontAtlasCacheScaleTest = labeltest::LabelTest;

// A key is an optional "df " for a distance field, the size with two decimals, the outline and the
// file path, so 20.004 and 20 both print as 20.00. The glyph set is not part of it: the BASIC row
// gives the same form of key as the rows with the default set.
TEST_F(FontAtlasCacheTest, KeysDescribeSizeOutlineAndDistanceField) {
    const std::string file = heavyFont();
    struct Case {
        TrueTypeConfig config;
        std::string key;
    } cases[] = {
        {TrueTypeConfig(file, 20), "20.00 0 " + file},
        {TrueTypeConfig(file, 20.004f), "20.00 0 " + file},
        {TrueTypeConfig(file, 42, GlyphSet::BASIC), "42.00 0 " + file},
        {TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, false, 2), "20.00 2 " + file},
        {TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, true, 0), "df 20.00 0 " + file},
        // A distance field is only had without an outline.
        {TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, true, 1), "20.00 1 " + file},
    };
    for (const Case& c : cases) EXPECT_EQ(FontAtlasCache::keyForTTF(c.config), c.key);
}

// Equal keys are checked here through their effect: two requests are made while both atlases are
// cached, and the returned pointers are compared. Sizes 20 and 20.004 give one atlas, 20 and 21
// give two.
TEST_F(FontAtlasCacheTest, EqualKeysShareOneAtlas) {
    const std::string file = heavyFont();
    struct Case {
        const char* what;
        TrueTypeConfig first;
        TrueTypeConfig second;
        bool shared;
    } cases[] = {
        {"same config", TrueTypeConfig(file, 20), TrueTypeConfig(file, 20), true},
        {"sizes 20 and 20.004", TrueTypeConfig(file, 20), TrueTypeConfig(file, 20.004f), true},
        {"other size", TrueTypeConfig(file, 20), TrueTypeConfig(file, 21), false},
        {"distance field", TrueTypeConfig(file, 20), TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, true),
         false},
        {"outline", TrueTypeConfig(file, 20), TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, false, 1), false},
        {"distance field with outline 1",
         TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, false, 1),
         TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, true, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontAtlas* first = FontAtlasCache::atlasForTTF(c.first);
        FontAtlas* second = FontAtlasCache::atlasForTTF(c.second);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first == second, c.shared);
        // Still 1 after two requests, even when both returned this atlas: asking adds no reference
        // for the caller. Code that keeps the pointer must retain it itself.
        EXPECT_EQ(first->getReferenceCount(), 1u) << "only the cache's reference";
        // Empties the cache so that the next pair cannot find atlases of this one. Nothing here
        // retained them, so both pointers are dead after this call.
        FontAtlasCache::releaseAll();
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
    }
    // The distance field of a config with an outline is dropped with it.
    FontAtlas* outlined = FontAtlasCache::atlasForTTF(TrueTypeConfig(file, 20, GlyphSet::DYNAMIC, nullptr, true, 1));
    ASSERT_NE(outlined, nullptr);
    // The cast is unchecked; it relies on atlasForTTF building its atlases on a FontFreeType.
    auto* font = static_cast<FontFreeType*>(outlined->getFont());
    EXPECT_FALSE(font->isDistanceFieldEnabled());
    EXPECT_EQ(font->getOutlineSize(), 1.0f);
}

// An atlas holds glyphs measured in pixels of one content scale factor: the
// same font asked for at another factor must get an atlas of its own.
TEST_F(FontAtlasCacheScaleTest, EachContentScaleFactorHasItsOwnAtlas) {
    const std::string fixtures = std::string(MOSAIC_SOURCE_DIR) + "/tests/fixtures/fonts/";
    struct Case {
        const char* what;
        // A function rather than a ready atlas, because each request has to run under the content
        // scale factor set just before it. The lambdas capture the fixture path by reference, so
        // it must outlive the loop.
        std::function<FontAtlas*()> request;
    } cases[] = {
        {"TrueType", [] { return FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 20)); }},
        {"bitmap font", [&] { return FontAtlasCache::atlasForBMFont(fixtures + "bitmap.fnt"); }},
        {"character map file",
         [&] { return FontAtlasCache::atlasForCharMapFile(fixtures + "charmap.png", 16, 32, 48); }},
        {"character map plist", [&] { return FontAtlasCache::atlasForCharMapPlist(fixtures + "charmap.plist"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        director->setContentScaleFactor(1.0f);
        FontAtlas* atOne = c.request();
        director->setContentScaleFactor(2.0f);
        FontAtlas* atTwo = c.request();
        ASSERT_NE(atOne, nullptr);
        ASSERT_NE(atTwo, nullptr);
        // Both atlases are cached at this point, so the second cannot have been given the address
        // of a freed first one.
        EXPECT_NE(atOne, atTwo);
        EXPECT_EQ(c.request(), atTwo) << "the same factor shares one";
        director->setContentScaleFactor(1.0f);
        // Going back to factor 1 finds the first atlas again: changing the factor does not drop
        // entries made under another one.
        EXPECT_EQ(c.request(), atOne);
        // Four requests were made but only two entries exist, one for each factor. The count
        // relies on the releaseAll that ends every pass.
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), 2u);
        FontAtlasCache::releaseAll();
    }
    // At factor 1 the key is the plain description (see the key table above).
    const TrueTypeConfig config(heavyFont(), 20);
    // Must be read before the factor changes, since the key depends on the factor at the time of
    // the call. At 2 the same config gives "csf 2.00 20.00 0 " and the path.
    const std::string plain = FontAtlasCache::keyForTTF(config);
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(FontAtlasCache::keyForTTF(config), "csf 2.00 " + plain);
}

// Walks one atlas through its reference counts. It starts at 1, the cache's own, and two labels
// take it to 3 and back to 1 without the entry being lost.
TEST_F(FontAtlasCacheTest, ReferencesOfTheCacheAndOfLabels) {
    FontAtlas* atlas = FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 30));
    ASSERT_NE(atlas, nullptr);
    // Each step: what a label does, then the reference count and whether the
    // atlas is still cached.
    struct Step {
        const char* what;
        bool retain;  // a label takes it (else a label gives it back)
        // What releaseAtlas is expected to return; read only in the steps that give a reference
        // back.
        bool result;
        unsigned int count;
    } steps[] = {
        {"first label takes it", true, true, 2},
        {"second label takes it", true, true, 3},
        {"second label gives it back", false, true, 2},
        {"first label gives it back", false, true, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.retain) {
            // Taking a reference goes straight to the atlas, while giving it back goes through the
            // cache.
            atlas->retain();
        } else {
            EXPECT_EQ(FontAtlasCache::releaseAtlas(atlas), s.result);
        }
        EXPECT_EQ(atlas->getReferenceCount(), s.count);
        EXPECT_TRUE(FontAtlasCache::isCached(atlas));
    }
    EXPECT_EQ(FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 30)), atlas) << "still the cached one";
    EXPECT_FALSE(FontAtlasCache::releaseAtlas(nullptr));
    // An atlas the cache never made: releaseAtlas refuses it and leaves its count at 1, so the
    // test has to release it itself.
    FontAtlas* stranger = new FontAtlas(nullptr);
    EXPECT_FALSE(FontAtlasCache::releaseAtlas(stranger));
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
    stranger->release();

    // Giving back the cache's own reference frees it and its entry.
    EXPECT_TRUE(FontAtlasCache::releaseAtlas(atlas));
    // Only the cache is asked from here on, because the atlas pointer is no longer valid.
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
}

TEST_F(FontAtlasCacheTest, ReleaseAllPurgesAtlasesThatLabelsStillHold) {
    FontAtlas* held = FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 30));
    FontAtlas* unused = FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 31));
    ASSERT_NE(held, nullptr);
    ASSERT_NE(unused, nullptr);
    // Stands in for a label: this atlas now has two references, while the other has only the
    // cache's.
    held->retain();
    // Gives the atlas some letters, so that finding none after the purge proves they were dropped.
    ASSERT_TRUE(held->prepareLetterDefinitions(U"AB"));
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<void*> purged;
    EventListenerCustom* listener = dispatcher->addCustomEventListener(
        FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) { purged.push_back(event->getUserData()); });

    FontAtlasCache::releaseAll();
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
    // Exactly one event, carrying the held atlas as its user data. The atlas nobody held goes
    // without a purge event.
    EXPECT_EQ(purged, std::vector<void*>{held});
    EXPECT_EQ(held->getReferenceCount(), 1u) << "the label's";
    EXPECT_TRUE(held->getLetterDefinitions().empty());
    // The listener writes to a local vector by reference, so it has to be removed before the test
    // returns.
    dispatcher->removeEventListener(listener);
    // The last reference, released directly because the cache has already let go of this atlas.
    held->release();
}

TEST_F(FontAtlasCacheTest, FontsThatCannotBeMadeCacheNothing) {
    EXPECT_EQ(FontAtlasCache::atlasForTTF(TrueTypeConfig(fonttest::fontsFolder() + "Missing.ttf", 20)), nullptr);
    EXPECT_EQ(FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 0)), nullptr);
    EXPECT_EQ(FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 20, GlyphSet::DYNAMIC, nullptr, false, 30)),
              nullptr);
    // Bitmap fonts and character maps are not available yet.
    EXPECT_EQ(FontAtlasCache::atlasForBMFont("fonts/any.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::atlasForBMFontFrame("fonts/any.fnt", "frame"), nullptr);
    EXPECT_EQ(FontAtlasCache::atlasForCharMapPlist("fonts/any.plist"), nullptr);
    EXPECT_EQ(FontAtlasCache::atlasForCharMapFile("fonts/any.png", 10, 20, 32), nullptr);
    EXPECT_EQ(FontAtlasCache::atlasForCharMapTexture(nullptr, 10, 20, 32), nullptr);
    // Checked once after all the failed requests, so an entry left behind by one of them, even a
    // null one, would show.
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
}

// The three sizes differ on purpose: the key leaves out the glyph set, so at one size the later
// requests would get the BASIC atlas back.
TEST_F(FontAtlasCacheTest, GlyphSetsAreRenderedWhenTheAtlasIsMade) {
    FontAtlas* basic = FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 24, GlyphSet::BASIC));
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->getLetterDefinitions().size(), 95u);
    // The bytes C3 A9 are UTF-8 for U+00E9, so these three bytes are two characters and give two
    // definitions.
    FontAtlas* custom = FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 25, GlyphSet::CUSTOM, "\xC3\xA9x"));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->getLetterDefinitions().size(), 2u);
    EXPECT_EQ(custom->getLetterDefinitions().count(0xE9), 1u);
    FontAtlas* dynamic = FontAtlasCache::atlasForTTF(TrueTypeConfig(heavyFont(), 26));
    ASSERT_NE(dynamic, nullptr);
    // A dynamic atlas starts without letters; they are added when prepareLetterDefinitions is
    // given a text.
    EXPECT_TRUE(dynamic->getLetterDefinitions().empty());
}

}  // namespace
