// The director's overlay nodes, shared.
#include "proj.ios/DirectorOverlay.h"

#include "core/Director.h"
#include "core/Node.h"

namespace {

// Taking the getter and setter as member pointers lets both overlays share this one lookup. The
// new node is handed to the director, so the next call finds it through the getter and all callers
// add to the same parent.
mosaic::Node* madeOnFirstUse(mosaic::Node* (mosaic::Director::*get)() const,
                             void (mosaic::Director::*set)(mosaic::Node*)) {
    mosaic::Director* director = mosaic::Director::getInstance();
    mosaic::Node* overlay = (director->*get)();
    if (!overlay) {
        overlay = mosaic::Node::create();
        (director->*set)(overlay);
    }
    return overlay;
}

}  // namespace

mosaic::Node* directorOverlay() {
    return madeOnFirstUse(&mosaic::Director::getOverlayNode, &mosaic::Director::setOverlayNode);
}

mosaic::Node* directorFrameOverlay() {
    return madeOnFirstUse(&mosaic::Director::getFrameOverlayNode, &mosaic::Director::setFrameOverlayNode);
}
