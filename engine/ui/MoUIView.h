// A native view over the game, as the platform's views sit over the GL view:
// placed by a frame in view coordinates (points, origin at the top left),
// drawn by the engine after the running scene once added to the GL view, and
// hidden or shown. The video player's view and the edit box's text fields
// are such views. Not part of the scene graph. Engine thread only.
#pragma once

#include "core/Geometry.h"
#include "core/Node.h"

namespace mosaic {

class EventListenerCustom;
class MoEAGLView;

namespace ui {

class MoUIView : public Node {
public:
    ~MoUIView() override;

    // View coordinates to design coordinates (origin at the bottom left),
    // and back, through the director's GL view.
    static Rect viewToDesign(const Rect& viewFrame);
    static Rect designToView(const Rect& designRect);
    // The rectangle a node of that content size covers under transform (its
    // model-view transform), in view coordinates: where a native view over
    // the node goes.
    static Rect nodeToView(const Size& contentSize, const Mat4& transform);
    // Points of the view to design units.
    static float pointsToDesign(float points);
    static float designToPoints(float design);
    // The platform view the engine draws in (through the director's GL
    // view), or null.
    static MoEAGLView* engineView();

    void setFrame(const Rect& viewFrame);
    const Rect& getFrame() const { return _viewFrame; }
    // The frame in design coordinates.
    const Rect& designFrame() const { return _designRect; }

    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }

    // Over the game or not: only an added view draws.
    void addToGLView();
    void removeFromSuperview();
    bool isInGLView() const { return _afterVisit != nullptr; }

    bool init() override;

protected:
    // The frame changed: lay the content out again.
    virtual void frameChanged() {}
    virtual void didMoveToGLView() {}
    virtual void willLeaveGLView() {}

private:
    void drawOverGame();

    Rect _viewFrame;
    Rect _designRect;
    bool _hidden = false;
    EventListenerCustom* _afterVisit = nullptr;
};

}  // namespace ui
}  // namespace mosaic
