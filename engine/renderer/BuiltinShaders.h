// Texts of the built-in shaders that GLProgramCache compiles. Each text
// gets the precision header and the built-in uniform block in front of it
// (GLProgram), so MO_* uniforms are used here without declaring them.
// Built before main; read only after it (shaders need a GL context).
#pragma once

#include <string>

namespace mosaic {
namespace shaders {

// 2D.
extern const std::string positionTextureColorVert;
extern const std::string positionTextureColorFrag;
extern const std::string positionTextureColorNoMVPVert;
extern const std::string positionTextureColorNoMVPFrag;
extern const std::string positionTextureColorAlphaTestFrag;
extern const std::string positionColorVert;
extern const std::string positionColorFrag;
extern const std::string positionColorTexAsPointsizeVert;
extern const std::string positionColorNoMVPFrag;
extern const std::string positionTextureVert;
extern const std::string positionTextureFrag;
extern const std::string positionTextureUColorFrag;
extern const std::string positionTextureA8ColorFrag;
extern const std::string positionUColorVert;
extern const std::string positionUColorFrag;
extern const std::string positionLengthTextureColorVert;
extern const std::string positionLengthTextureColorFrag;
extern const std::string labelDistanceFieldNormalFrag;
extern const std::string labelDistanceFieldGlowFrag;
extern const std::string uiGrayScaleFrag;
extern const std::string labelNormalFrag;
extern const std::string labelOutlineFrag;
extern const std::string cameraClearVert;
extern const std::string cameraClearFrag;
extern const std::string etc1ASPositionTextureColorFrag;
extern const std::string etc1ASPositionTextureGrayFrag;
extern const std::string layerRadialGradientVert;
extern const std::string layerRadialGradientFrag;

// 3D. The lit texts need the light-count defines (and, for normal mapping,
// USE_NORMAL_MAPPING) in front of them.
extern const std::string position3DVert;
extern const std::string color3DFrag;
extern const std::string texture3DFrag;
extern const std::string skinPositionTexture3DVert;
extern const std::string litVert;
extern const std::string skinLitVert;
extern const std::string litColorFrag;
extern const std::string litTextureFrag;
extern const std::string particleVert;
extern const std::string particleTextureFrag;
extern const std::string particleColorFrag;
extern const std::string skyboxVert;
extern const std::string skyboxFrag;
extern const std::string terrainVert;
extern const std::string terrainFrag;

}  // namespace shaders
}  // namespace mosaic
