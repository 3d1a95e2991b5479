// Letter sprites (Label::getLetter) across font changes: every font change
// lets go of the label's batch nodes, whose texture atlases the letters write
// their quads into. A letter held by its caller, or touched by an action
// running on the label, must write nowhere until the next layout binds it to
// the new font's pages, and then show the new font with what was done to it
// meanwhile. The table runs under AddressSanitizer as well.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/ActionInterval.h"
#include "nodes/LabelTestSupport.h"

using namespace mosaic;
using labeltest::fontPath;
using labeltest::LabelTest;

namespace {

const std::string HEAVY = fontPath("GameSansHeavy.ttf");
const std::string FIXTURES = std::string(MOSAIC_SOURCE_DIR) + "/tests/fixtures/fonts/";

struct FontChange {
    const char* name;
    std::function<bool(Label*)> apply;
};

const FontChange FONT_CHANGES[] = {
    {"size", [](Label* l) { return l->setTrueTypeConfig(TrueTypeConfig(HEAVY, 40.0f)); }},
    {"outline",
     [](Label* l) {
         l->enableOutline(Color4B::RED, 2);
         return l->getTrueTypeConfig().outlineSize == 2;
     }},
    {"glow",
     [](Label* l) {
         l->enableGlow(Color4B::YELLOW);
         return l->getTrueTypeConfig().distanceFieldEnabled;
     }},
    {"bitmap font", [](Label* l) { return l->setBitmapFontFile(FIXTURES + "bitmap.fnt"); }},
    // Cells "0" to "O": the "H" of "Hello" is among them.
    {"character map", [](Label* l) { return l->setCharMap(FIXTURES + "charmap.png", 16, 32, 48); }},
};

// Who reaches the letter between the font change and the next layout.
enum class Holder { LETTER_HELD, FADE_RUNNING_ON_LABEL };
// What is done then: to the held letter, or to the label whose fade runs;
// the action always runs on the letter.
enum class LetterTouch { SET_OPACITY, SET_COLOR, ACTION_ON_LETTER };

const Holder HOLDERS[] = {Holder::LETTER_HELD, Holder::FADE_RUNNING_ON_LABEL};
const LetterTouch TOUCHES[] = {LetterTouch::SET_OPACITY, LetterTouch::SET_COLOR, LetterTouch::ACTION_ON_LETTER};

const char* holderName(Holder h) { return h == Holder::LETTER_HELD ? "letter held" : "FadeTo running"; }
const char* touchName(LetterTouch t) {
    switch (t) {
        case LetterTouch::SET_OPACITY: return "setOpacity";
        case LetterTouch::SET_COLOR: return "setColor";
        case LetterTouch::ACTION_ON_LETTER: return "action on the letter";
    }
    return "";
}

// Whether the letter writes only into a page the label has now (or nowhere).
bool boundToLabelPages(Label* label, Sprite* letter) {
    if (!letter->getTextureAtlas()) return true;
    for (SpriteBatchNode* batch : label->getBatchNodes()) {
        if (batch->getTextureAtlas() == letter->getTextureAtlas()) return true;
    }
    return false;
}

class LabelFontChange : public LabelTest {
protected:
    // A new TrueType label "Hello" at 30, alone in the scene and drawn once,
    // and the sprite of its "H"; null when either cannot be made.
    Sprite* helloAndItsFirstLetter(Label*& label) {
        scene->removeAllChildren();
        label = Label::createWithTrueTypeFont("Hello", HEAVY, 30.0f);
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        label->setPosition(Vec2(128.0f, 128.0f));
        scene->addChild(label);
        drawFrame();
        return label->getLetter(0);
    }

    void drawFrames(int count) {
        for (int i = 0; i < count; ++i) drawFrame();
    }
};

}  // namespace

TEST_F(LabelFontChange, HeldLettersWriteNowhereUntilTheNextLayoutThenShowTheNewFont) {
    for (const FontChange& change : FONT_CHANGES) {
        for (Holder holder : HOLDERS) {
            for (LetterTouch touch : TOUCHES) {
                SCOPED_TRACE(std::string(change.name) + ", " + holderName(holder) + ", " + touchName(touch));
                Label* label = nullptr;
                Sprite* letter = helloAndItsFirstLetter(label);
                ASSERT_NE(letter, nullptr);
                if (holder == Holder::FADE_RUNNING_ON_LABEL) label->runAction(FadeTo::create(0.05f, 64));

                ASSERT_TRUE(change.apply(label));
                EXPECT_TRUE(boundToLabelPages(label, letter)) << "the letter still writes into a page let go";

                Node* target = holder == Holder::LETTER_HELD ? static_cast<Node*>(letter) : label;
                switch (touch) {
                    case LetterTouch::SET_OPACITY: target->setOpacity(128); break;
                    case LetterTouch::SET_COLOR: target->setColor(Color3B::RED); break;
                    case LetterTouch::ACTION_ON_LETTER:
                        letter->runAction(
                            Spawn::create(FadeTo::create(0.05f, 100), MoveBy::create(0.05f, Vec2(0.0f, 10.0f))));
                        break;
                }
                // The actions finish within these frames; the first lays the
                // text out again in the new font.
                drawFrames(4);

                EXPECT_EQ(label->getLetter(0), letter) << "the same sprite, kept across the change";
                EXPECT_EQ(letter->getParent(), label);
                GlyphDefinition definition;
                ASSERT_TRUE(label->getFontAtlas()->getLetterDefinitionForChar(U'H', definition));
                ASSERT_LT(definition.textureID, static_cast<int>(label->getBatchNodes().size()));
                TextureAtlas* page = label->getBatchNodes()[definition.textureID]->getTextureAtlas();
                EXPECT_EQ(letter->getTexture(), label->getFontAtlas()->getTexture(definition.textureID));
                ASSERT_EQ(letter->getTextureAtlas(), page) << "bound to the new font's page";

                // Its quad in the page carries what was done to the letter.
                const QuadPosColorTex& drawn = page->getQuads()[letter->getAtlasIndex()];
                EXPECT_EQ(drawn.tl.colors, letter->getQuad().tl.colors);
                EXPECT_EQ(drawn.br.colors, letter->getQuad().br.colors);
                EXPECT_EQ(drawn.tl.colors.a, letter->getDisplayedOpacity());
                if (holder == Holder::LETTER_HELD && touch == LetterTouch::SET_OPACITY) {
                    EXPECT_EQ(drawn.tl.colors.a, 128);
                }
                if (touch == LetterTouch::SET_COLOR) {
                    EXPECT_GT(drawn.tl.colors.r, 0);
                    EXPECT_EQ(drawn.tl.colors.g, 0);
                    EXPECT_EQ(drawn.tl.colors.b, 0);
                }
                if (touch == LetterTouch::ACTION_ON_LETTER) {
                    EXPECT_EQ(letter->getOpacity(), 100);
                }
                if (holder == Holder::FADE_RUNNING_ON_LABEL) {
                    EXPECT_EQ(label->getOpacity(), 64);
                }
            }
        }
    }
}

// A letter that leaves its label (a font that fails resets the label and
// drops its children; the letter is removed; the label goes) but is still
// held writes into no page: the label's pages go with its next font, or
// with the label.
TEST_F(LabelFontChange, ALetterThatLeftItsLabelWritesIntoNoPage) {
    const struct {
        const char* name;
        std::function<void(Label*, Sprite*)> part;
    } cases[] = {
        {"font fails",
         [](Label* l, Sprite*) { EXPECT_FALSE(l->setTrueTypeConfig(TrueTypeConfig("/nowhere/missing.ttf", 30.0f))); }},
        {"letter removed, then a new size",
         [](Label* l, Sprite* letter) {
             l->removeChild(letter);
             EXPECT_TRUE(l->setTrueTypeConfig(TrueTypeConfig(HEAVY, 40.0f)));
         }},
        {"label gone", [](Label* l, Sprite*) { l->removeFromParent(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = nullptr;
        Sprite* letter = helloAndItsFirstLetter(label);
        ASSERT_NE(letter, nullptr);
        letter->retain();
        c.part(label, letter);
        EXPECT_EQ(letter->getParent(), nullptr);
        EXPECT_EQ(letter->getTextureAtlas(), nullptr);
        letter->setOpacity(10);
        letter->setColor(Color3B::GREEN);
        drawFrames(2);
        EXPECT_EQ(letter->getTextureAtlas(), nullptr);
        letter->release();
    }
}
