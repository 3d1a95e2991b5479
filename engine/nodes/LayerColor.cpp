// The colour layer: corner positions and colours, and the triangle strip
// drawn from client-side arrays when the renderer reaches its command.
// Engine thread only.
#include "nodes/LayerColor.h"

#include "core/Director.h"
#include "core/StringUtils.h"
#include "renderer/GL.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace mosaic {

// Fills a rectangle with per-corner colours, using positions transformed on the CPU. The init
// chain ends in initWithColorAndSize, which sets colour, size and shader; setContentSize and
// updateColor then keep the local corners and their colours current. Each draw queues a command
// and transforms the corners into _noMVPVertices, and onDraw later hands those and the colours to
// GL. Subclasses vary the fill by overriding updateColor, which init also calls.
LayerColor::LayerColor() { _blendFunc = BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}; }

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create() {
    LayerColor* layer = new LayerColor();
    return autoreleaseIfInitialized(layer, layer->init());
}

LayerColor* LayerColor::createFilled(const Color4B& color) {
    LayerColor* layer = new LayerColor();
    layer->initWithColor(color);
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::createFilledSized(const Color4B& color, float width, float height) {
    LayerColor* layer = new LayerColor();
    layer->initWithColorAndSize(color, width, height);
    layer->autorelease();
    return layer;
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& size = _director->getWindowSize();
    return initWithColorAndSize(color, size.width, size.height);
}

bool LayerColor::initWithColorAndSize(const Color4B& color, float width, float height) {
    Layer::init();
    // Straight alpha replaces the constructor's blend, because updateColor does not multiply red,
    // green and blue by the opacity.
    _blendFunc = BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    // Real and displayed values are written directly, so the updateColor call below already sees
    // the new colour.
    _realColor = _displayedColor = Color3B(color.r, color.g, color.b);
    _realOpacity = _displayedOpacity = color.a;
    // Corner 0 gets its lasting value here, since setContentSize writes only corners 1 to 3. This
    // must therefore come before the setContentSize call, or the size would be wiped out.
    for (Vec2& corner : _squareVertices) corner = Vec2(0.0f, 0.0f);
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::forProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::describe() const { return StringUtils::format("<LayerColor | Tag = %d>", _tag); }

const BlendFunc& LayerColor::getBlendFunc() const { return _blendFunc; }

void LayerColor::setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

void LayerColor::setContentSize(const Size& size) {
    _squareVertices[1] = Vec2(size.width, 0.0f);
    _squareVertices[2] = Vec2(0.0f, size.height);
    _squareVertices[3] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::updateColor() {
    // Bytes become the 0 to 1 floats GL is given: an opacity of 128 turns into about 0.502.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) corner = color;
}

// --- Drawing ---

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder, transform, flags);
    // The transform is captured by value because the callback runs after draw has returned.
    // Colours and blend factors are read from the members at that later moment.
    _customCommand.setCallback([this, transform, flags] { onDraw(transform, flags); });
    if (renderer) renderer->addCommand(&_customCommand);

    // The command runs later in the frame; it draws this frame's corners.
    for (int i = 0; i < 4; ++i) {
        // The fourth component is 1 so that the matrix's translation applies; dividing by the
        // resulting w below also covers a transform that changes it.
        float v[4] = {_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f};
        _modelViewTransform.transformVec4InPlace(v);
        _noMVPVertices[i] = Vec3(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->bind();
    program->setBuiltinUniforms(transform);

    GLStateCache::setVertexAttribMask(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION | GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    // With no buffer bound, GL takes the pointers below as client memory addresses; with one bound
    // it would read them as offsets into that buffer.
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    gl::VertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GLStateCache::setBlendFactors(_blendFunc.src, _blendFunc.dst);
    // Four strip vertices make two triangles, corners 0-1-2 and 1-2-3, which together cover the
    // rectangle.
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (Renderer* renderer = _director->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

}  // namespace mosaic
