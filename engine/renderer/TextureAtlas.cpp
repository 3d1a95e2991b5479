// Texture atlases: quad edits, capacity changes, uploads and draws.
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/RetainedSlot.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace mosaic {

namespace {

// Edits quads in a CPU array and draws them from a pair of GL buffers. An edit changes _quads and
// sets _dirty; the next draw copies the quads in use to buffer 0, clears the flag and issues one
// indexed draw. Indices depend only on a quad's position, so they are rebuilt and uploaded when
// the capacity is set or changed, not when quads are edited. The methods keep 0 <= _totalQuads <=
// _capacity <= MAX_CAPACITY. initWithTexture must succeed first, since it creates the buffers that
// resizing and drawing bind.
constexpr std::size_t QUAD_BYTES = sizeof(QuadPosColorTex);
constexpr std::size_t QUAD_INDEX_BYTES = 6 * sizeof(GLushort);

}  // namespace

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, long capacity) {
    auto* atlas = new TextureAtlas();
    // A failed init has already given back the texture and arrays, so the object holds nothing
    // when it is deleted.
    if (!atlas->initWithTexture(texture, capacity)) {
        delete atlas;
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

TextureAtlas::~TextureAtlas() {
    freeArrays();
    if (_buffersVBO[0] != 0) {
        gl::DeleteBuffers(2, _buffersVBO);
        if (Renderer::usesVertexArrayObjects()) {
            gl::DeleteVertexArraysOES(1, &_vao);
            // GL falls back to vertex array 0 when the bound one is deleted; binding 0 here gives
            // the same end state whichever array was bound before.
            GLStateCache::bindVertexArray(0);
        }
    }
    if (_texture) {
        _texture->release();
    }
}

void TextureAtlas::freeArrays() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, long capacity) {
    // The buffer name is the test that catches an atlas of capacity 0, whose arrays are both null
    // after a successful init.
    if (_buffersVBO[0] != 0 || _quads || _indices) {
        log("TextureAtlas::initWithTexture error: the atlas is initialised already");
        return false;
    }
    if (capacity < 0 || capacity > MAX_CAPACITY) {
        log("TextureAtlas::initWithTexture error: capacity %ld is outside 0..%ld (16-bit indices)", capacity,
            MAX_CAPACITY);
        return false;
    }
    _totalQuads = 0;
    _capacity = capacity;
    if (texture) {
        texture->retain();
    }
    _texture = texture;
    // calloc may return null for zero bytes, which would look like a failed allocation, so
    // capacity 0 leaves both arrays null.
    if (capacity > 0) {
        _quads = static_cast<QuadPosColorTex*>(std::calloc(static_cast<std::size_t>(capacity), QUAD_BYTES));
        _indices = static_cast<GLushort*>(std::calloc(static_cast<std::size_t>(capacity), QUAD_INDEX_BYTES));
        if (!_quads || !_indices) {
            log("TextureAtlas::initWithTexture error: no memory for %ld quads", capacity);
            // Only one of the two allocations may have failed; free ignores null, so this covers
            // either case. With the fields reset, a later initWithTexture passes the guard at the
            // top.
            freeArrays();
            if (_texture) {
                _texture->release();
                _texture = nullptr;
            }
            _capacity = 0;
            return false;
        }
    }
    setupIndices();
    setupVBOandVAO();
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    // The texture is read at draw time and is no part of the vertex data, so _dirty stays as it
    // is.
    setRetained(_texture, texture);
}

QuadPosColorTex* TextureAtlas::getQuads() {
    // Every caller that writes through the pointer is covered.
    _dirty = true;
    return _quads;
}

// Writes two triangles per quad, corners 0-1-2 and 3-2-1; they cross the shared edge in opposite
// directions, which gives both the same winding. Quad 2 has base 8 and gets 8, 9, 10, 11, 10, 9.
// The last possible quad, 16,383, has base 65,532 and ends at 65,535, the largest GLushort.
void TextureAtlas::setupIndices() {
    for (long q = 0; q < _capacity; ++q) {
        GLushort* out = _indices + q * 6;
        const auto base = static_cast<GLushort>(q * 4);
        out[0] = base;
        out[1] = static_cast<GLushort>(base + 1);
        out[2] = static_cast<GLushort>(base + 2);
        out[3] = static_cast<GLushort>(base + 3);
        out[4] = static_cast<GLushort>(base + 2);
        out[5] = static_cast<GLushort>(base + 1);
    }
}

void TextureAtlas::setupVBOandVAO() {
    if (!Renderer::usesVertexArrayObjects()) {
        gl::GenBuffers(2, _buffersVBO);
        mapBuffers();
        return;
    }
    gl::GenBuffers(2, _buffersVBO);
    gl::BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Storage is sized for the whole capacity, not the quads in use, so later draws can refill it
    // as quads are added.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_BYTES * _capacity), _quads, GL_DYNAMIC_DRAW);
    _vao = Renderer::makeVertexPosColorTexArray(_buffersVBO[0], _buffersVBO[1], _indices,
                                                static_cast<GLsizeiptr>(QUAD_INDEX_BYTES * _capacity));
}

void TextureAtlas::mapBuffers() {
    // The element buffer binding belongs to the bound vertex array. Without this, the bindings
    // below would alter whichever array was current, and the final bind to 0 would detach its
    // index buffer.
    GLStateCache::bindVertexArray(0);
    gl::BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_BYTES * _capacity), _quads, GL_DYNAMIC_DRAW);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(QUAD_INDEX_BYTES * _capacity), _indices,
                   GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// --- Quad edits ---

void TextureAtlas::updateQuad(const QuadPosColorTex& quad, long index) {
    if (index < 0 || index >= _capacity) {
        log("TextureAtlas::updateQuad error: index %ld is outside the capacity %ld", index, _capacity);
        return;
    }
    // Writing past the quads in use extends them: with 3 in use, index 7 makes the total 8, and
    // slots 3 to 6 count as used with whatever they hold.
    _totalQuads = std::max(index + 1, _totalQuads);
    _quads[index] = quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const QuadPosColorTex& quad, long index) {
    // An index equal to _totalQuads is allowed and appends.
    if (_totalQuads >= _capacity || index < 0 || index > _totalQuads) {
        log("TextureAtlas::insertQuad error: index %ld with %ld of %ld quads in use", index, _totalQuads,
            _capacity);
        return;
    }
    ++_totalQuads;
    const long toMove = _totalQuads - 1 - index;
    if (toMove > 0) {
        // Source and destination overlap, hence memmove. Inserting at 2 with 5 in use raises the
        // total to 6 and moves 3 quads, from slots 2-4 to 3-5.
        std::memmove(_quads + index + 1, _quads + index, QUAD_BYTES * static_cast<std::size_t>(toMove));
    }
    _quads[index] = quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(long index) {
    if (index < 0 || index >= _totalQuads) {
        log("TextureAtlas::removeQuadAtIndex error: index %ld with %ld quads in use", index, _totalQuads);
        return;
    }
    // Removing index 1 of 5 moves the 3 quads in slots 2-4 down to 1-3, which keeps the order. The
    // old last slot keeps its contents but is no longer in use.
    const long toMove = _totalQuads - 1 - index;
    if (toMove > 0) {
        std::memmove(_quads + index, _quads + index + 1, QUAD_BYTES * static_cast<std::size_t>(toMove));
    }
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::increaseTotalQuads(long amount) {
    // Comparing with the room left avoids the overflow that _totalQuads + amount could give for a
    // huge amount.
    if (amount < 0 || amount > _capacity - _totalQuads) {
        log("TextureAtlas::increaseTotalQuads error: %ld more than %ld of %ld quads", amount, _totalQuads,
            _capacity);
        return;
    }
    // The dirty flag is left to getQuads. A draw between that call and this one would upload only
    // the old total and clear the flag, so raise the total before drawing.
    _totalQuads += amount;
}

bool TextureAtlas::resizeCapacity(long newCapacity) {
    if (newCapacity == _capacity) {
        return true;
    }
    if (newCapacity < 0 || newCapacity > MAX_CAPACITY) {
        log("TextureAtlas::resizeCapacity error: capacity %ld is outside 0..%ld (16-bit indices)", newCapacity,
            MAX_CAPACITY);
        return false;
    }
    const long oldCapacity = _capacity;
    // Quads beyond a smaller capacity are dropped from the end.
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;
    if (newCapacity == 0) {
        // realloc to zero bytes differs between C libraries, so the arrays are freed outright.
        // Growing again later works because realloc of null allocates.
        freeArrays();
    } else {
        // realloc keeps the block it could not replace, so nothing leaks
        // when one of the two fails.
        auto* quads = static_cast<QuadPosColorTex*>(std::realloc(_quads, QUAD_BYTES * newCapacity));
        if (quads) {
            _quads = quads;
        }
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, QUAD_INDEX_BYTES * newCapacity));
        if (indices) {
            _indices = indices;
        }
        if (!quads || !indices) {
            log("TextureAtlas::resizeCapacity error: no memory for %ld quads", newCapacity);
            freeArrays();
            _capacity = 0;
            _totalQuads = 0;
            return false;
        }
        if (newCapacity > oldCapacity) {
            // realloc leaves the added tail uninitialised. Going from 10 to 25 clears slots 10 to
            // 24.
            std::fill(_quads + oldCapacity, _quads + newCapacity, QuadPosColorTex{});
        }
    }
    setupIndices();
    // The buffer names stay the same and only their storage is replaced, so the vertex array made
    // at init still refers to them.
    mapBuffers();
    _dirty = true;
    return true;
}

// --- Drawing ---

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

void TextureAtlas::drawNumberOfQuads(long count, long start) {
    if (count == 0) {
        return;
    }
    // The run is checked against the capacity, not the quads in use. Subtracting count, known by
    // now to be non-negative, cannot overflow: with capacity 100 and count 30, start may be at
    // most 70.
    if (count < 0 || start < 0 || start > _capacity - count) {
        log("TextureAtlas::drawNumberOfQuads error: %ld quads from %ld are outside the capacity %ld", count, start,
            _capacity);
        return;
    }
    if (_texture) {
        GLStateCache::bindTexture2DWithAlpha(_texture);
    } else {
        GLStateCache::bindTextureUnit0(0);
    }
    const auto indexCount = static_cast<GLsizei>(count * 6);
    // With an index buffer bound, glDrawElements takes a byte offset in the pointer argument.
    // Starting at quad 10 gives 10 * 12 = 120.
    const auto* firstIndex = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start) * QUAD_INDEX_BYTES);
    // The upload covers all quads in use even when a shorter run is drawn, because the flag is
    // then cleared for the whole array.
    const auto usedBytes = static_cast<GLsizeiptr>(QUAD_BYTES * _totalQuads);
    if (Renderer::usesMappedBuffers()) {
        if (_dirty) {
            gl::BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            Renderer::refillVertexBuffer(static_cast<GLsizeiptr>(QUAD_BYTES * _capacity), _quads, usedBytes,
                                         GL_DYNAMIC_DRAW);
            gl::BindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GLStateCache::bindVertexArray(_vao);
        gl::DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        GLStateCache::bindVertexArray(0);
    } else {
        gl::BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            gl::BufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, _quads);
            _dirty = false;
        }
        // No vertex array is used on this path, so attributes and both buffers are bound for each
        // draw. The pointers must be set while the quad buffer is bound, since GL records that
        // buffer with them.
        GLStateCache::setVertexAttribMask(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        Renderer::setVertexPosColorTexPointers();
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        gl::DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    Renderer::countDrawCall(static_cast<std::size_t>(indexCount));
}

std::string TextureAtlas::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

}  // namespace mosaic
