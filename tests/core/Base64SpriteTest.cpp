// Sprites from base64 image text: cached under a key or not, nearest
// filtering for the uncached one, and text that is no image.
#include "core/Base64Sprite.h"

#include <gtest/gtest.h>

#include <string>

#include "renderer/SpriteTestSupport.h"
#include "support/FileTestSupport.h"

using namespace mosaic;

namespace {

// Packs three bytes into 24 bits and writes them as four 6-bit letters: "Man" becomes "TWFu". A
// final group of two bytes ends in one "=", a group of one byte in two.
std::string base64(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Where char is signed, a byte such as the 0x89 that opens a PNG would be negative, and
        // without the cast its sign bits would spill over the rest of the group.
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(value >> 18) & 63];
        out += alphabet[(value >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(value >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[value & 63] : '=';
    }
    return out;
}

class Base64SpriteTest : public spritetest::SpriteTest {
protected:
    // A 6 x 4 PNG as base64 text, broken into lines as such text often is.
    std::string pngText() {
        spritedemo::Canvas canvas(6, 4);
        canvas.fill(0, 0, 6, 4, Color4B::BLUE);
        const std::string text = base64(testsupport::readFile(writePng("small.png", canvas)));
        // The split needs at least 20 characters. A PNG's signature and header chunk alone take 33
        // bytes, or 44 characters of base64, so there is always enough.
        return text.substr(0, 20) + "\n" + text.substr(20);
    }

    static GLint minFilter(Texture2D* texture) {
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, texture->getName());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        // The bind above bypassed the state cache, whose record of the bound texture may now be
        // wrong. Without this, a later bind through the cache could be skipped as redundant.
        GLStateCache::invalidateStateCache();
        return filter;
    }
};

TEST_F(Base64SpriteTest, CachedSpritesShareOneTextureUnderTheKey) {
    const std::string text = pngText();
    Sprite* first = utils::createSpriteFromBase64Cached(text, "/small-key");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getContentSize(), Size(6, 4));
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/small-key"), first->getTexture());
    // The key decides: the text is not even looked at again.
    Sprite* second = utils::createSpriteFromBase64Cached("not an image", "/small-key");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTexture(), first->getTexture());
    // Under an unused key the text does get decoded, and the failure must leave no entry behind,
    // or later calls with that key would find it.
    EXPECT_EQ(utils::createSpriteFromBase64Cached("not an image", "/other-key"), nullptr);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/other-key"), nullptr);
}

TEST_F(Base64SpriteTest, UncachedSpriteHasItsOwnNearestFilteredTexture) {
    const std::string text = pngText();
    Sprite* sprite = utils::createSpriteFromBase64(text);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(6, 4));
    EXPECT_EQ(minFilter(sprite->getTexture()), GL_NEAREST);
    EXPECT_EQ(director->getTextureCache()->findKeyOfTexture(sprite->getTexture()), "");
    // A count of 1 is reached only if the creating reference has already been given up; a leaked
    // one would show as 2.
    EXPECT_EQ(sprite->getTexture()->getReferenceCount(), 1u) << "only the sprite holds it";

    EXPECT_EQ(utils::createSpriteFromBase64(""), nullptr);
    // This is valid base64, so decoding succeeds and the refusal has to come from the image step:
    // the bytes start like a GIF but hold no picture.
    EXPECT_EQ(utils::createSpriteFromBase64(base64("GIF89a and then nothing")), nullptr);
}

}  // namespace
