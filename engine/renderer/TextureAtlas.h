// An array of quads that all sample one texture, with a fixed index array
// and GL buffers, drawing any run of its quads with one glDrawElements.
// Sprite batch nodes, atlas nodes and bitmap-font labels keep their quads
// here; edits happen on the CPU and a dirty flag makes the next draw upload
// every quad in use. Engine thread only.
#pragma once

#include <string>

#include "core/Ref.h"
#include "renderer/GL.h"
#include "renderer/Types.h"

namespace mosaic {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // 16-bit indices reach vertex 65,535: quad 16,383 is the last one.
    static constexpr long MAX_CAPACITY = 65536 / 4;

    TextureAtlas() = default;
    ~TextureAtlas() override;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Autoreleased; null when initWithTexture fails.
    static TextureAtlas* createWithTexture(Texture2D* texture, long capacity);

    // Retains the texture, allocates zeroed quads and the index pattern and
    // creates the GL objects. False (logged) for a negative capacity or one
    // beyond MAX_CAPACITY, when the arrays cannot be allocated, or when the
    // atlas was initialised before.
    bool initWithTexture(Texture2D* texture, long capacity);

    long getTotalQuads() const { return _totalQuads; }
    long capacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);

    // For writing: marks the quads dirty.
    QuadPosColorTex* getQuads();
    void setDirty(bool dirty) { _dirty = dirty; }
    bool isDirty() const { return _dirty; }

    // Quad edits. An index outside the capacity (or, for removal, outside
    // the quads in use) is refused with a log line.
    void updateQuad(const QuadPosColorTex& quad, long index);
    void insertQuad(const QuadPosColorTex& quad, long index);
    void removeQuadAtIndex(long index);
    void removeAllQuads() { _totalQuads = 0; }
    // The caller has already written the quads through getQuads.
    void increaseTotalQuads(long amount);

    // Keeps the quads that fit; new quads are zero. False (logged) beyond
    // MAX_CAPACITY or when the arrays cannot be allocated, which leaves an
    // empty atlas of capacity 0.
    bool resizeCapacity(long newCapacity);

    void drawQuads();
    // Quads start .. start + count - 1; a run outside the capacity is
    // refused with a log line.
    void drawNumberOfQuads(long count, long start = 0);

    // "<TextureAtlas | totalQuads = %d>"
    std::string getDescription() const;

    const GLushort* getIndices() const { return _indices; }

private:
    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();
    void freeArrays();

    GLushort* _indices = nullptr;
    GLuint _vao = 0;
    GLuint _buffersVBO[2] = {0, 0};  // 0: quads, 1: indices
    bool _dirty = false;
    long _totalQuads = 0;
    long _capacity = 0;
    Texture2D* _texture = nullptr;  // retained
    QuadPosColorTex* _quads = nullptr;
};

}  // namespace mosaic
