// The director's overlay node, shared.
#include "proj.ios/DirectorOverlay.h"

#include "core/Director.h"
#include "core/Node.h"

mosaic::Node* directorOverlay() {
    mosaic::Director* director = mosaic::Director::getInstance();
    mosaic::Node* overlay = director->getOverlayNode();
    if (!overlay) {
        overlay = mosaic::Node::create();
        director->setOverlayNode(overlay);
    }
    return overlay;
}
