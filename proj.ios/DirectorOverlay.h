// The director's overlay node, drawn above every scene, made on first use:
// the banner strip, the ad overlay and image messages share it. Main thread
// only.
#pragma once

namespace mosaic {
class Node;
}

// The overlay node of the director, a plain node made and installed when
// there is none yet.
mosaic::Node* directorOverlay();
