// The offer behind the play screen's three hint buttons: names the hint,
// shows its picture and coin price, and takes either coins or (Expose a
// Letter and Remove Letters) a watched rewarded video. It never touches the
// balance: once closed it hands "<hint>_coins" or "<hint>_video" to the
// scene that opened it, which applies the hint. Main thread only.
#pragma once

#include <string>

#include "game/Overlay.h"

namespace mosaic {
class Ref;
}

class HintDialog : public Overlay {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 930;

    // Null when the dialog cannot be built. The caller shows it.
    static HintDialog* createDialog(KScene* scene, std::string hintType);

    // A stored price: the key's integer, or the default when it is missing
    // or negative (a price below zero would pay the player for a hint).
    static int storedPrice(const char* key, int defaultPrice);

    bool init(KScene* scene);
    void handleClick(mosaic::Ref* sender);
    void onHide() override;
    void onNewCustomEvent(std::string event) override;

    const std::string& getHintType() const { return hintType; }
    const std::string& getResultText() const { return resultText; }
    const std::string& getVideoPlacement() const { return videoPlacement; }
    int getPrice() const { return price; }

protected:
    HintDialog() = default;

    // Fields, in their order.
    std::string hintType;
    std::string resultText;
    std::string videoPlacement;
    int price = 0;
};
