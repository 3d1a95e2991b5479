// Stencil clipping of a node's children. Engine thread only.
#include "nodes/ClippingNode.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"

namespace mosaic {

namespace {

// The program goes to the stencil and everything under it: a stencil made
// of several sprites must cut at the threshold in each of them.
void setProgramRecursively(Node* node, GLProgram* program) {
    node->setGLProgram(program);
    for (Node* child : node->getChildren()) setProgramRecursively(child, program);
}

}  // namespace

ClippingNode* ClippingNode::create() {
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (!node) return nullptr;
    return autoreleaseIfInitialized(node, node->init());
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (!node) return nullptr;
    return autoreleaseIfInitialized(node, node->initWithStencil(stencil));
}

ClippingNode::ClippingNode() : _stencilStateManager(new StencilStateManager()) {}

ClippingNode::~ClippingNode() {
    if (_stencil) {
        _stencil->stopAllActions();
        _stencil->release();
    }
    delete _stencilStateManager;
}

bool ClippingNode::init() { return initWithStencil(nullptr); }

bool ClippingNode::initWithStencil(Node* stencil) {
    replaceStencilNode(stencil);
    return true;
}

bool ClippingNode::hasContent() const { return !_children.empty(); }

// --- Life cycle: the stencil enters after the node and leaves before it ---

void ClippingNode::onEnter() {
    Node::onEnter();
    if (_stencil) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (_stencil) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    if (_stencil) _stencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (_stencil) _stencil->onExit();
    Node::onExit();
}

void ClippingNode::setCameraMask(unsigned short mask, bool applyToChildren) {
    Node::setCameraMask(mask, applyToChildren);
    if (_stencil) _stencil->setCameraMask(mask, applyToChildren);
}

// --- Stencil and its settings ---

void ClippingNode::replaceStencilNode(Node* stencil) {
    if (stencil == _stencil) return;
    if (_stencil) {
        if (_stencil->isRunning()) {
            _stencil->onExitTransitionDidStart();
            _stencil->onExit();
        }
        _stencil->release();
        _stencil = nullptr;
    }
    _stencil = stencil;
    if (!_stencil) return;
    _stencil->retain();
    if (_running) {
        _stencil->onEnter();
        if (_transitionFinished) _stencil->onEnterTransitionDidFinish();
    }
    _originalStencilProgram = _stencil->getGLProgram();
}

void ClippingNode::setStencilAlphaCutoff(float threshold) {
    if (threshold == 1.0f && _stencilStateManager->getAlphaThreshold() != 1.0f && _stencil) {
        setProgramRecursively(_stencil, _originalStencilProgram);
    }
    _stencilStateManager->setAlphaThreshold(threshold);
}

float ClippingNode::getAlphaThreshold() const { return _stencilStateManager->getAlphaThreshold(); }

void ClippingNode::setInvertedFlag(bool inverted) { _stencilStateManager->setInverted(inverted); }

bool ClippingNode::isInverted() const { return _stencilStateManager->isInverted(); }

// --- Visit ---

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !hasContent()) return;

    const uint32_t flags = prepareVisitTransform(parentTransform, parentFlags);
    _director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    StencilStateManager* manager = _stencilStateManager;
    // Every clipping node shares the one alpha-test program, so its
    // threshold uniform is set as this node's stencil is about to draw, not
    // now: set while visiting, the last node visited would decide the cut of
    // every stencil drawn in the frame.
    GLProgram* alphaTest = nullptr;
    const float threshold = manager->getAlphaThreshold();
    if (_stencil && threshold < 1.0f) {
        GLProgramCache* cache = GLProgramCache::getInstance();
        alphaTest = cache ? cache->findProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV) : nullptr;
        if (alphaTest) setProgramRecursively(_stencil, alphaTest);
    }
    _beforeVisitCmd.init(_globalZOrder, _modelViewTransform, flags);
    _beforeVisitCmd.setCallback([manager, alphaTest, threshold] {
        if (alphaTest) {
            alphaTest->bind();
            alphaTest->setUniformFloat(alphaTest->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                       threshold);
        }
        manager->beforeVisit();
    });
    renderer->addCommand(&_beforeVisitCmd);

    if (_stencil) {
        _stencil->visit(renderer, _modelViewTransform, flags);
    } else if (!_loggedMissingStencil) {
        // Nothing marks the layer, so it stays as cleared: the children are
        // hidden, or shown everywhere when inverted.
        log("ClippingNode::visit error: children but no stencil; clipping as if the stencil were empty");
        _loggedMissingStencil = true;
    }

    _afterDrawStencilCmd.init(_globalZOrder, _modelViewTransform, flags);
    _afterDrawStencilCmd.setCallback([manager] { manager->afterDrawStencil(); });
    renderer->addCommand(&_afterDrawStencilCmd);

    const bool drawable = matchesVisitingCamera();
    sortAllChildren();
    std::size_t i = 0;
    // Indexes, re-read each step, as a plain node visits.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (drawable) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _afterVisitCmd.init(_globalZOrder, _modelViewTransform, flags);
    _afterVisitCmd.setCallback([manager] { manager->afterVisit(); });
    renderer->addCommand(&_afterVisitCmd);

    renderer->popGroup();
    _director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

}  // namespace mosaic
