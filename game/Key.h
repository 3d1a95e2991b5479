// One of the play screen's twenty letter keys: a tappable tile showing one
// letter that flies into an answer slot or back home. The class keeps the
// counts that tell when the answer is complete (keys in slots, keys still
// flying, letters of the answer) and sends "EVENT_CHECK_KEY_STATUS" when
// the last flying key lands on a full answer. Main thread only.
#pragma once

#include <string>

#include "core/Vec2.h"
#include "ui/ImageView.h"

namespace mosaic {
class FiniteTimeAction;
class Sprite;
}  // namespace mosaic
class KLabel;

class Key : public mosaic::ui::ImageView {
public:
    // The tag of a key's move (to a slot or home), so a new move can stop it.
    static constexpr int kMoveTag = 0x4b4559;
    static constexpr float kMoveDuration = 0.2f;
    static constexpr int kHomeZOrder = 100;

    // Null (logged) when the frame "key_color.png" is not loaded.
    static Key* createKey(mosaic::Vec2 position);

    ~Key() override;
    void cleanup() override;

    void initLabel();
    void setLetter(const std::string& letter);
    std::string getLetter() const;
    bool isMoved() const { return slot != nullptr; }
    // Flies into the slot; false when the key already has one.
    bool moveTo(mosaic::Sprite* target);
    // Sits in the slot at once, as a board laid out again from what was
    // saved: no flight, so no answer check follows. False when the key
    // already has a slot.
    bool placeIn(mosaic::Sprite* target);
    // Sends the key home, animated or at once; nothing when it is home.
    void resetPosition(bool animated);
    // The letter turns red for 0.25 s.
    void animateWrong();

    // A new answer: its slot count, nothing placed, nothing flying. Moves
    // begun before it no longer count.
    static void setNoOfLetters(int letters);

    KLabel* getLabel() const { return label; }
    mosaic::Sprite* getSlot() const { return slot; }
    const mosaic::Vec2& getHomePosition() const { return homePosition; }
    bool isFlying() const { return _flying; }

    // Fields, in their order.
    KLabel* label = nullptr;
    mosaic::Vec2 homePosition;
    mosaic::Sprite* slot = nullptr;

    static int s_LocalZOrder;
    static int s_NoOfMoved;
    static int s_NoOfMoving;
    static int s_NoOfLetters;
    static const std::string RANDOM_LETTERS[26];

private:
    Key() = default;
    // The key is the slot's, counted among the placed keys of this answer;
    // false when it has a slot already or there is none.
    bool takeSlot(mosaic::Sprite* target);
    void moveFinished();
    // A move of kMoveDuration to the point that ends at the scale.
    mosaic::FiniteTimeAction* flight(const mosaic::Vec2& to, float scale);
    // A move into a slot that will not finish gives its count back, so the
    // counts cannot stick and no answer goes unchecked.
    void abandonFlight();

    bool _flying = false;
    // The answer (setNoOfLetters call) this key's slot belongs to.
    int _generation = 0;
    static int s_Generation;
};
