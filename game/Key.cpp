#include "game/Key.h"

#include <new>
#include <random>

#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/Log.h"
#include "core/RandomEngine.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"

int Key::s_LocalZOrder = 100;
int Key::s_NoOfMoved = 0;
int Key::s_NoOfMoving = 0;
int Key::s_NoOfLetters = 0;
int Key::s_Generation = 0;

// "Z" stands in place of "O" (index 14) as well as at the end: O is never a
// random letter and Z comes twice as often as any other.
const std::string Key::RANDOM_LETTERS[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                             "N", "Z", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

namespace {
const char* const kKeyFrame = "key_color.png";
}

Key* Key::createKey(mosaic::Vec2 position) {
    if (!mosaic::SpriteFrameCache::getInstance()->getSpriteFrameByName(kKeyFrame)) {
        mosaic::log("Key::createKey error: the sprite frame %s is not loaded", kKeyFrame);
        return nullptr;
    }
    Key* key = new (std::nothrow) Key();
    if (!key) return nullptr;
    if (!key->initWithImage(kKeyFrame, mosaic::ui::TextureSource::spriteFrame)) {
        delete key;
        return nullptr;
    }
    key->autorelease();
    key->homePosition = position;
    key->setPosition(position);
    key->setTouchEnabled(true);
    key->initLabel();
    return key;
}

Key::~Key() { abandonFlight(); }

void Key::cleanup() {
    // Cleanup stops the move before its finish step could run.
    abandonFlight();
    mosaic::ui::ImageView::cleanup();
}

void Key::initLabel() {
    std::uniform_int_distribution<int> draw(0, 25);
    label = KLabel::create(RANDOM_LETTERS[draw(mosaic::RandomEngine::shared())], "GameSansHeavy.ttf", 42);
    if (!label) return;
    const mosaic::Size size = getContentSize();
    label->setPosition(mosaic::Vec2(size.width / 2, size.height / 2));
    label->setColor(mosaic::Color3B(0, 0, 0));
    addChild(label);
}

void Key::setLetter(const std::string& letter) {
    if (label) label->setString(letter);
}

std::string Key::getLetter() const { return label ? label->getString() : std::string(); }

bool Key::takeSlot(mosaic::Sprite* target) {
    if (slot || !target) return false;
    // A key tapped on its way home turns back from where it is.
    stopActionByTag(kMoveTag);
    setLocalZOrder(++s_LocalZOrder);
    slot = target;
    slot->setName(getLetter());
    ++s_NoOfMoved;
    _generation = s_Generation;
    return true;
}

bool Key::moveTo(mosaic::Sprite* target) {
    if (!takeSlot(target)) return false;
    ++s_NoOfMoving;
    _flying = true;
    auto* move = mosaic::Sequence::create(flight(target->getPosition(), target->getScaleX()),
                                          mosaic::CallFunc::create([this]() { moveFinished(); }));
    move->setTag(kMoveTag);
    runAction(move);
    return true;
}

bool Key::placeIn(mosaic::Sprite* target) {
    if (!takeSlot(target)) return false;
    setPosition(target->getPosition());
    // A slot of a long line is drawn smaller; its key takes its size.
    setScale(target->getScaleX());
    return true;
}

void Key::moveFinished() {
    if (!_flying) return;
    _flying = false;
    if (_generation != s_Generation) return;
    --s_NoOfMoving;
    if (s_NoOfMoving == 0 && s_NoOfMoved == s_NoOfLetters) {
        KGame::getInstance()->sendCustomEvent(EVENT_CHECK_KEY_STATUS);
    }
}

void Key::abandonFlight() {
    if (!_flying) return;
    _flying = false;
    if (_generation == s_Generation) --s_NoOfMoving;
}

void Key::resetPosition(bool animated) {
    if (!slot) return;
    // A key sent home mid-flight must not land in the slot afterwards.
    stopActionByTag(kMoveTag);
    abandonFlight();
    slot->setName("");
    slot = nullptr;
    if (animated) {
        setLocalZOrder(++s_LocalZOrder);
        mosaic::FiniteTimeAction* move = flight(homePosition, 1.0f);
        move->setTag(kMoveTag);
        runAction(move);
    } else {
        setLocalZOrder(kHomeZOrder);
        setPosition(homePosition);
        setScale(1.0f);
    }
    if (_generation == s_Generation) --s_NoOfMoved;
}

mosaic::FiniteTimeAction* Key::flight(const mosaic::Vec2& to, float scale) {
    mosaic::MoveTo* move = mosaic::MoveTo::create(kMoveDuration, to);
    // The slots of a long answer line are smaller than a key: a key takes
    // the size of where it lands, so placed letters never cover each other.
    if (scale == getScaleX() && scale == getScaleY()) return move;
    return mosaic::Spawn::create(move, mosaic::ScaleTo::create(kMoveDuration, scale));
}

void Key::animateWrong() {
    if (!label) return;
    label->setColor(mosaic::Color3B(255, 0, 0));
    KLabel* text = label;
    runAction(mosaic::Sequence::create(mosaic::DelayTime::create(0.25f),
                                       mosaic::CallFunc::create([text]() { text->setColor(mosaic::Color3B(0, 0, 0)); })));
}

void Key::setNoOfLetters(int letters) {
    s_NoOfLetters = letters;
    s_NoOfMoved = 0;
    s_NoOfMoving = 0;
    ++s_Generation;
}
