// The platform view the engine draws in: a window with an OpenGL ES 2
// drawable (through its MoES2Renderer). It passes the window's touches to the
// director's GL view in pixels, the back key to the event dispatcher as a
// keyboard event, shows and hides the keyboard through its hidden text-input
// view, turns keyboard notifications into the text-input dispatcher's, and
// presents each rendered frame. Reference counted: its creator (the root view
// controller, or a full-screen GL view) holds it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Vec2.h"
#include "kit/InputHandler.h"
#include "renderer/GL.h"

namespace kit {
class GLSurface;
struct Notification;
}

namespace mosaic {

class MoES2Renderer;
class MoInputView;

// The colour formats a view is made with.
extern const char* const kEAGLColorFormatRGB565;  // "EAGLColorFormat565"
extern const char* const kEAGLColorFormatRGBA8;   // "EAGLColorFormatRGBA8"

// A native text field of an edit box shown over the view; the view closes
// the one that has the keyboard when a touch begins, and hands it the text
// typed while it has the keyboard.
class MoTextFieldResponder {
public:
    virtual ~MoTextFieldResponder() = default;
    virtual bool isFirstResponder() const = 0;
    virtual void resignFirstResponder() = 0;
    virtual void insertText(const std::string&) {}
    virtual void setMarkedText(const std::string&) {}
    virtual void deleteBackward() {}
};

class MoEAGLView : public Ref, public kit::InputHandler {
public:
    // The most touches one touch call passes on.
    static constexpr int kMaxTouchesPerCall = 10;

    // --- Creation ---
    // Autoreleased views, or null when no GL ES 2 context can be made. The
    // shorter forms use the 565 colour format, no depth buffer, no retained
    // backing, no share group and no multisampling.
    static MoEAGLView* viewWithFrame(const Rect& frame);
    static MoEAGLView* viewWithFrame(const Rect& frame, const std::string& format);
    static MoEAGLView* viewWithFrame(const Rect& frame, const std::string& format, GLuint depth);
    static MoEAGLView* viewWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained,
                                     void* sharegroup, bool multisampling, unsigned samples);
    bool initWithFrame(const Rect& frame, const std::string& format, GLuint depth, bool retained, void* sharegroup,
                       bool multisampling, unsigned samples);
    ~MoEAGLView() override;

    // --- Surface ---
    bool setupSurfaceWithSharegroup(void* sharegroup);
    // Reads the drawable's size again; while the director's frame timer runs
    // it also draws a frame at once. A GL view whose frame size no longer
    // matches the drawable is given the new size and its design resolution
    // is worked out again.
    void layoutSubviews();
    // Lays out in the next turn of the main run loop.
    void setNeedsLayout();
    void swapBuffers();
    static GLenum convertPixelFormat(const std::string& pixelFormat);

    // The view's size in pixels.
    int getWidth() const;
    int getHeight() const;
    // Pixels per point of the drawable.
    float contentScaleFactor() const { return _contentScaleFactor; }
    // In points, origin top left.
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    Rect bounds() const { return Rect(0.0f, 0.0f, _frame.size.width, _frame.size.height); }
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // --- Touches and keys ---
    void touchesBegan(const std::vector<kit::TouchPoint>& touches);
    void touchesMoved(const std::vector<kit::TouchPoint>& touches);
    void touchesEnded(const std::vector<kit::TouchPoint>& touches);
    void touchesCancelled(const std::vector<kit::TouchPoint>& touches);
    // The back key, as a keyboard event through the director's dispatcher.
    void pressesBegan();
    void pressesEnded();
    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }

    // --- Keyboard ---
    void showKeyboard();
    void hideKeyboard();
    // Starts following the keyboard notifications and the window's input.
    void didMoveToWindow();
    // Stops following the window's input.
    void removeFromSuperview();
    void onUIKeyboardNotification(const kit::Notification& notification);
    // distance in design points; 0 puts the view back where it was made.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void closeKeyboardOpenedByEditBox();
    void doAnimationWhenAnotherEditBeClicked();
    void addTextField(MoTextFieldResponder* field);
    void removeTextField(MoTextFieldResponder* field);
    // The edit box field that has the keyboard, or null.
    MoTextFieldResponder* editingTextField() const;

    // --- kit::InputHandler ---
    void touches(kit::TouchPhase phase, const std::vector<kit::TouchPoint>& touches) override;
    void backKey(bool pressed) override;
    void insertText(const std::string& utf8) override;
    void setMarkedText(const std::string& utf8) override;
    void deleteBackward() override;
    void layoutChanged() override { layoutSubviews(); }

    // --- Accessors ---
    const Size& surfaceSize() const { return _size; }
    const std::string& pixelFormat() const { return _pixelformat; }
    GLuint depthFormat() const { return _depthFormat; }
    kit::GLSurface* context() const { return _context; }
    MoES2Renderer* renderer() const { return _renderer.get(); }
    bool multiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }
    bool isKeyboardShown() const { return _isKeyboardShown; }
    void setIsKeyboardShown(bool shown) { _isKeyboardShown = shown; }
    const Rect& originalRect() const { return _originalRect; }
    void setOriginalRect(const Rect& rect) { _originalRect = rect; }
    MoInputView* textInputView() const { return _textInputView.get(); }
    bool isDiscardFramebufferSupported() const { return _discardFramebufferSupported; }

protected:
    MoEAGLView();

private:
    void passTouches(kit::TouchPhase phase, const std::vector<kit::TouchPoint>& touches);

    std::unique_ptr<MoES2Renderer> _renderer;
    kit::GLSurface* _context = nullptr;
    std::string _pixelformat;
    GLuint _depthFormat = 0;
    bool _preserveBackbuffer = false;
    bool _multiSampling = false;
    unsigned _requestedSamples = 0;
    bool _discardFramebufferSupported = false;
    Size _size;
    Rect _frame;
    Rect _originalRect;
    float _contentScaleFactor = 1.0f;
    bool _isKeyboardShown = false;
    bool _multipleTouchEnabled = false;
    bool _layoutPending = false;
    // Lets a layout posted to the run loop see that the view is gone.
    std::shared_ptr<bool> _alive;
    std::unique_ptr<MoInputView> _textInputView;
    std::vector<MoTextFieldResponder*> _textFields;
};

}  // namespace mosaic
