// A triangles command over an array of quads. All quad commands share one
// process-wide index array (quad k uses 4k, 4k+1, 4k+2, 4k+3, 4k+2, 4k+1)
// that grows in 25 % steps from 2,048 indices up to 65,536; a command that
// grows it keeps the superseded array alive until it is itself destroyed,
// so commands initialised earlier in the frame still draw from it.
// Engine thread only; the shared array is not locked.
#pragma once

#include <memory>
#include <vector>

#include "renderer/TrianglesCommand.h"

namespace mosaic {

class QuadCommand : public TrianglesCommand {
public:
    // The shared index array never exceeds 65,536 indices.
    static constexpr int MAX_SHARED_INDICES = 65536;
    static constexpr int MAX_QUADS = MAX_SHARED_INDICES / 6;

    QuadCommand() = default;
    ~QuadCommand() override = default;
    QuadCommand(const QuadCommand&) = delete;
    QuadCommand& operator=(const QuadCommand&) = delete;

    // More than MAX_QUADS quads are refused (logged) and nothing is drawn.
    void init(float globalOrder, GLuint textureID, GLProgramState* programState, const BlendFunc& blendFunc,
              QuadPosColorTex* quads, int quadCount, const Mat4& modelView, std::uint32_t flags);
    // As above with the texture's GL name and alpha texture.
    void init(float globalOrder, Texture2D* texture, GLProgramState* programState, const BlendFunc& blendFunc,
              QuadPosColorTex* quads, int quadCount, const Mat4& modelView, std::uint32_t flags);

    // How many shared indices this command last asked for (-1: none yet).
    int getIndexSize() const { return _indexSize; }

    // The shared index array and its size in indices (-1: no array yet).
    static const unsigned short* getSharedIndices();
    static int getSharedIndicesCapacity();

private:
    // False when the quads cannot be indexed (too many); logged.
    bool prepareIndices(int quadCount);
    void reIndex(int indices);

    int _indexSize = -1;
    std::vector<std::unique_ptr<unsigned short[]>> _ownedIndices;
};

}  // namespace mosaic
