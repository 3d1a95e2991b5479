// The director's two overlay nodes, each made on first use: the one drawn
// above every scene in design units (the ad overlay and image messages
// share it) and the one drawn in frame pixels over the whole window (the
// banner's placeholder in its strip). Main thread only.
#pragma once

namespace mosaic {
class Node;
}

// The overlay node of the director, a plain node made and installed when
// there is none yet.
mosaic::Node* directorOverlay();

// The same for the director's frame overlay node.
mosaic::Node* directorFrameOverlay();
