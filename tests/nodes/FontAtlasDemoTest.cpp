// The font-atlas demonstration: "HELLO WORLD" in the game's font, plain,
// outlined and as distance fields, has the expected glyph pixels on page 0;
// and page 0's texture, drawn by a sprite, shows the same glyphs (the rows
// were uploaded where the atlas wrote them).
#include <gtest/gtest.h>

#include "nodes/FontTestSupport.h"
#include "nodes/Scene.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Sprite.h"
#include "renderer/Texture2D.h"
#include "tools/FontAtlasDemo.h"
#include "tools/SpriteDemoScene.h"

using namespace mosaic;

namespace {

using FontAtlasDemo = fonttest::FontGLTest;

TEST_F(FontAtlasDemo, HelloWorldShowsItsGlyphPixelsInEveryVariant) {
    for (const fontdemo::Variant& variant : fontdemo::variants()) {
        SCOPED_TRACE(variant.name);
        FontAtlas* atlas = fontdemo::prepareText(variant);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getTextures().size(), 1u);
        EXPECT_EQ(atlas->getLetterDefinitions().size(), 8u);
        const std::vector<fontdemo::Probe> probes = fontdemo::probes(*atlas, variant);
        ASSERT_FALSE(probes.empty());
        for (const fontdemo::Probe& p : probes) {
            const int value = fontdemo::pagePixel(*atlas, p.x, p.y, p.channel);
            EXPECT_GE(value, p.min) << p.what;
            EXPECT_LE(value, p.max) << p.what;
        }
        EXPECT_EQ(strayPixels(*atlas), 0);
    }
}

TEST_F(FontAtlasDemo, PageTextureDrawnByASpriteShowsTheSameGlyphs) {
    const int size = 256;
    testsupport::headlessSurface(size, size);
    director->setProjection(Director::Projection::TWO_D);
    director->setGLView(spritedemo::SurfaceView::create(size, size));
    RenderState::StateBlock::initializeDefault();
    GLStateCache::invalidateStateCache();
    Scene* scene = Scene::create();
    director->startWithScene(scene);
    director->getRenderer()->setClearColor(Color4F::WHITE);

    const fontdemo::Variant& plain = fontdemo::variants()[0];
    FontAtlas* atlas = fontdemo::prepareText(plain);
    ASSERT_NE(atlas, nullptr);
    // A second text after the first upload: its rows are uploaded on their own.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"MOSAIC"));
    Sprite* page = Sprite::createWithTexture(atlas->getTexture(0));
    ASSERT_NE(page, nullptr);
    page->setAnchorPoint(Vec2(0, 1));
    page->setPosition(Vec2(0, size));
    scene->addChild(page);
    director->runFrameWithDelta(1.0f / 60.0f);

    // The A8 page draws black with the glyph's coverage as alpha over white.
    std::vector<fontdemo::Probe> probes = fontdemo::probes(*atlas, plain);
    GlyphDefinition m;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'M', m));
    probes.push_back({"M cell middle", int(m.U + m.width / 2), int(m.V + m.height / 2), 0, 0, 255});
    for (const fontdemo::Probe& p : probes) {
        if (p.x >= size || p.y >= size) continue;
        SCOPED_TRACE(p.what);
        const int coverage = fontdemo::pagePixel(*atlas, p.x, p.y, 0);
        const testsupport::Rgba shown = testsupport::readPixel(p.x, size - 1 - p.y);
        EXPECT_NEAR(shown.r, 255 - coverage, 3) << "frame saved as " << testsupport::saveFrameForTest();
    }
}

}  // namespace
