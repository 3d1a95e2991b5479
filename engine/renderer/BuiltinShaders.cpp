// Texts of the built-in shaders (GLSL ES 1.00).
#include "renderer/BuiltinShaders.h"

namespace mosaic {
namespace shaders {

// --- 2D ---

const std::string positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Only the default float precision is lowp here. v_texCoord keeps mediump because lowp guarantees
// little more than a range of -2 to 2 in steps of 1/256, too coarse to address the texels of a
// larger texture. The vertex colour multiplies all four channels, so its alpha fades the texel but
// leaves the texel's rgb unscaled.
const std::string positionTextureColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(MO_Texture0, v_texCoord);
}
)";

// Differs from positionTextureColorVert in the matrix alone: no model-view step happens here, so
// vertices must already be transformed into the space MO_PMatrix takes. Feeding it node-local
// positions would draw everything as if its node had no transform.
const std::string positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = MO_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Keeps the header's medium precision.
const std::string positionTextureColorNoMVPFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(MO_Texture0, v_texCoord);
}
)";

// The test looks at the texture's own alpha, before the vertex colour is applied, so fading a
// sprite does not change which pixels survive. The comparison includes equality: with
// MO_alpha_value 0.5 a texel of alpha 0.5 is dropped and one of 0.51 is kept. Discarded pixels
// write neither colour, depth nor stencil, which is what makes the text usable for masks.
const std::string positionTextureColorAlphaTestFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float MO_alpha_value;

void main()
{
    vec4 texColor = texture2D(MO_Texture0, v_texCoord);
    if (texColor.a <= MO_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// The colour is handed on unscaled, unlike in positionColorTexAsPointsizeVert, so vertex colours
// must arrive in the form the blend function expects, premultiplied or not.
const std::string positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Needs a vertex stage that writes v_fragmentColor; a varying read here but not declared there
// fails at link time.
const std::string positionColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const std::string positionColorTexAsPointsizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform float u_alpha;
varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
}
)";

// The body equals positionColorFrag, since the choice of matrix matters to the vertex stage alone.
// A change to one has to be repeated in the other if both are to look the same.
const std::string positionColorNoMVPFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Has no colour attribute and writes no v_fragmentColor, so it links only with fragment texts that
// take their colour from the texture or a uniform, such as positionTextureFrag and
// positionTextureUColorFrag.
const std::string positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// The texel goes out untouched, with no tint or opacity factor; fading has to come from the blend
// state or another program.
const std::string positionTextureFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(MO_Texture0, v_texCoord);
}
)";

// One tint for the whole draw call instead of one per vertex, so quads of different colours cannot
// share a draw with this text.
const std::string positionTextureUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(MO_Texture0, v_texCoord) * u_color;
}
)";

// An alpha-only texture samples as rgb 0, so multiplying whole texels would turn everything black.
// The rgb therefore comes from the vertex colour and the texture scales the alpha alone: vertex
// alpha 0.5 over coverage 0.5 gives 0.25.
const std::string positionTextureA8ColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(MO_Texture0, v_texCoord).a);
}
)";

// The uniform colour travels through the varying, so the fragment stage needs no uniform of its
// own. gl_PointSize is read when points are drawn and has no effect on lines or triangles.
const std::string positionUColorVert = R"(
attribute vec4 a_position;

uniform vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// All vertices carry the same u_color when paired with positionUColorVert, so the interpolated
// value is constant over the primitive.
const std::string positionUColorFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// "a_texcoord" (lower-case c) is not a predefined name; the linker places it.
const std::string positionLengthTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

uniform float u_alpha;

varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
    v_texcoord = a_texcoord;
    gl_Position = MO_MVPMatrix * a_position;
}
)";

// Keeps the header's medium precision.
const std::string positionLengthTextureColorFrag = R"(
varying vec4 v_color;
varying vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The texture's alpha is a distance, with 0.5 on the glyph's edge, and not a coverage. The narrow
// ramp around 0.5 smooths the edge: 0.46 and below gives 0, 0.5 gives 0.5, 0.54 and above gives 1,
// and 0.48 gives about 0.16. A wider ramp blurs the text, a narrower one makes it jagged.
const std::string labelDistanceFieldNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(MO_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Glyph and glow come from the same distance sample. The square root stretches the ramp outwards,
// so the glow begins at distance 0.25 while the glyph begins at 0.46. At 0.36 the root is 0.6,
// which gives glow of about 0.1 in pure u_effectColor. Inside the glyph alpha reaches 1, the
// colour becomes u_textColor, and max keeps the glow from thinning it.
const std::string labelDistanceFieldGlowFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(MO_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// The weights add up to 1, so white stays white and the brightness range is kept; pure green
// becomes 0.7152 and pure blue 0.0722. Grey is taken after the vertex colour is applied, so a tint
// changes the brightness but not the hue. Alpha passes through unchanged.
const std::string uiGrayScaleFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 c = v_fragmentColor * texture2D(MO_Texture0, v_texCoord);
    float gray = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    gl_FragColor = vec4(gray, gray, gray, c.a);
}
)";

// Here the alpha is plain coverage, so it scales the text colour's alpha directly with no edge
// ramp. The texture's rgb is ignored, and three alphas multiply: vertex, text colour and glyph.
const std::string labelNormalFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(MO_Texture0, v_texCoord).a);
}
)";

// The glyph texture keeps the font's alpha in a and the outline's in r.
const std::string labelOutlineFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
uniform int u_effectType;

void main()
{
    vec4 texel = texture2D(MO_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (u_effectType == 0) {
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * fontAlpha);
    } else if (u_effectType == 1) {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha * (1.0 - fontAlpha));
    } else {
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha);
    }
}
)";

// a_position is already in clip space, so no matrix is applied and the quad's corners fix the
// covered area. With w forced to 1 the perspective divide changes nothing and depth lands as
// given, from -1 at the near plane to 1 at the far plane. The z and w writes must follow the whole
// assignment, which would overwrite them.
const std::string cameraClearVert = R"(
uniform float depth;

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying mediump vec2 v_texCoord;
varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = a_position;
    gl_Position.z = depth;
    gl_Position.w = 1.0;
    v_texCoord = a_texCoord;
    v_fragmentColor = a_color;
}
)";

// The colour written is the clear colour from the quad's vertices. The depth comes from the vertex
// stage, so both buffers can be filled in one draw, as far as the write masks allow.
const std::string cameraClearFrag = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The alpha comes from a second texture on unit 1.
const std::string etc1ASPositionTextureColorFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(MO_Texture0, v_texCoord).rgb, texture2D(MO_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    gl_FragColor = v_fragmentColor * texColor;
}
)";

// The colour is premultiplied by the mask before grey is taken, so the grey comes out
// premultiplied too: a white texel under mask 0.5 gives grey 0.5 with alpha 0.5. The mask is read
// from r because its texture holds the alpha values as a colour channel.
const std::string etc1ASPositionTextureGrayFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    vec4 texColor = texture2D(MO_Texture0, v_texCoord);
    texColor.a = texture2D(MO_Texture1, v_texCoord).r;
    texColor.rgb *= texColor.a;
    texColor = v_fragmentColor * texColor;
    float gray = 0.2126 * texColor.r + 0.7152 * texColor.g + 0.0722 * texColor.b;
    gl_FragColor = vec4(gray, gray, gray, texColor.a);
}
)";

// The fragment stage works on the untransformed position.
const std::string layerRadialGradientVert = R"(
attribute vec4 a_position;

varying vec4 v_position;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    v_position = a_position;
}
)";

// d is the distance as a fraction of the radius, so u_radius must not be zero. Up to u_expand the
// colour is solid, then it blends to the edge: radius 100, expand 0.2 and distance 60 give (0.6 -
// 0.2) / 0.8 = 0.5. With u_expand at 1 the first two branches take every d, so the division by
// zero is not reached. Highp matters because distance squares coordinates, and 128 squared already
// reaches mediump's guaranteed range.
const std::string layerRadialGradientFrag = R"(
#ifdef GL_ES
precision highp float;
#endif

uniform vec4 u_startColor;
uniform vec4 u_endColor;
uniform vec2 u_center;
uniform float u_radius;
uniform float u_expand;

varying vec4 v_position;

void main()
{
    float d = distance(v_position.xy, u_center) / u_radius;
    if (d > 1.0) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
    } else if (d <= u_expand) {
        gl_FragColor = u_startColor;
    } else {
        gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / (1.0 - u_expand));
    }
}
)";

// --- 3D ---

// Texture coordinates of meshes count v from the top.
const std::string position3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Fragment shaders have no default float precision in GLSL ES, and this text sets none, so it
// depends on the header placed in front. It can follow vertex stages that write TextureCoordOut,
// as an unread varying is legal.
const std::string color3DFrag = R"(
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// TextureCoordOut arrives with v already flipped by the vertex stage; flipping it again here would
// turn the texture upside down.
const std::string texture3DFrag = R"(
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(MO_Texture0, TextureCoordOut) * u_color;
}
)";

// Up to four joints per vertex; each joint is three rows of an affine matrix.
// Pieces shared by several texts (internal: not declared in the header).
const std::string skinningText = R"(
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void addJoint(float weight, float index, inout vec4 row1, inout vec4 row2, inout vec4 row3)
{
    if (weight > 0.0) {
        int i = int(index) * 3;
        row1 += u_matrixPalette[i] * weight;
        row2 += u_matrixPalette[i + 1] * weight;
        row3 += u_matrixPalette[i + 2] * weight;
    }
}

void skinRows(out vec4 row1, out vec4 row2, out vec4 row3)
{
    int i = int(a_blendIndex[0]) * 3;
    float weight = a_blendWeight[0];
    row1 = u_matrixPalette[i] * weight;
    row2 = u_matrixPalette[i + 1] * weight;
    row3 = u_matrixPalette[i + 2] * weight;
    addJoint(a_blendWeight[1], a_blendIndex[1], row1, row2, row3);
    addJoint(a_blendWeight[2], a_blendIndex[2], row1, row2, row3);
    addJoint(a_blendWeight[3], a_blendIndex[3], row1, row2, row3);
}

vec4 skinPoint(vec4 p, vec4 row1, vec4 row2, vec4 row3)
{
    return vec4(dot(p, row1), dot(p, row2), dot(p, row3), p.w);
}
)";

// The concatenation runs during static initialisation in order of definition, so skinningText must
// stay above this text in the same file. Joint n occupies palette rows 3n to 3n + 2, so joint 2
// reads rows 6, 7 and 8. Weights are not normalised: they must sum to 1, or the mesh shrinks
// towards the origin. The w of 1 added to the position lets each row's fourth component act as
// translation.
const std::string skinPositionTexture3DVert = skinningText + R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    skinRows(row1, row2, row3);
    gl_Position = MO_MVPMatrix * skinPoint(vec4(a_position, 1.0), row1, row2, row3);
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

// Lighting is done in eye space: the vertex stage hands over the eye-space
// position and normal (and, with normal mapping, tangent and binormal).
const std::string litVaryingsText = R"(
varying mediump vec2 TextureCoordOut;
varying vec3 v_position;
varying vec3 v_normal;
#ifdef USE_NORMAL_MAPPING
varying vec3 v_tangent;
varying vec3 v_binormal;
#endif
)";

// Eye space is computed once and then projected, so lighting and rasterising use the same
// position. Normals go through MO_NormalMatrix because the model-view matrix would tilt them under
// uneven scaling. USE_NORMAL_MAPPING must be set alike for both stages, or the fragment stage
// reads varyings that are not written.
const std::string litVert = litVaryingsText + R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif

void main()
{
    vec4 eyePosition = MO_MVMatrix * a_position;
    v_position = eyePosition.xyz;
    v_normal = MO_NormalMatrix * a_normal;
#ifdef USE_NORMAL_MAPPING
    v_tangent = MO_NormalMatrix * a_tangent;
    v_binormal = MO_NormalMatrix * a_binormal;
#endif
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = MO_PMatrix * eyePosition;
}
)";

// Skinning comes first, in model space, and the result then takes the same path as in litVert. The
// blended rows are built once and reused for each vector. Normal, tangent and binormal enter with
// w 0, so the joints rotate them without adding their translation; with w 1 a joint far from the
// origin would bend every normal towards its offset.
const std::string skinLitVert = skinningText + litVaryingsText + R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif

void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    skinRows(row1, row2, row3);
    vec4 eyePosition = MO_MVMatrix * skinPoint(vec4(a_position, 1.0), row1, row2, row3);
    v_position = eyePosition.xyz;
    v_normal = MO_NormalMatrix * skinPoint(vec4(a_normal, 0.0), row1, row2, row3).xyz;
#ifdef USE_NORMAL_MAPPING
    v_tangent = MO_NormalMatrix * skinPoint(vec4(a_tangent, 0.0), row1, row2, row3).xyz;
    v_binormal = MO_NormalMatrix * skinPoint(vec4(a_binormal, 0.0), row1, row2, row3).xyz;
#endif
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = MO_PMatrix * eyePosition;
}
)";

// Light sources are given in eye space. Point and spot lights fade to zero
// at their range; spot lights fade between their outer and inner cones.
const std::string litFragmentText = litVaryingsText + R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;
#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#endif

float rangeFade(vec3 toLight, float rangeInverse)
{
    vec3 d = toLight * rangeInverse;
    return clamp(1.0 - dot(d, d), 0.0, 1.0);
}

vec3 surfaceNormal()
{
#ifdef USE_NORMAL_MAPPING
    vec3 t = texture2D(u_normalTex, TextureCoordOut).xyz * 2.0 - 1.0;
    return normalize(mat3(normalize(v_tangent), normalize(v_binormal), normalize(v_normal)) * t);
#else
    return normalize(v_normal);
#endif
}

vec3 lighting()
{
    vec3 normal = surfaceNormal();
    vec3 light = u_AmbientLightSourceColor;
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 toLight = -normalize(u_DirLightSourceDirection[i]);
        light += u_DirLightSourceColor[i] * max(dot(normal, toLight), 0.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = u_PointLightSourcePosition[i] - v_position;
        float fade = rangeFade(toLight, u_PointLightSourceRangeInverse[i]);
        light += u_PointLightSourceColor[i] * max(dot(normal, normalize(toLight)), 0.0) * fade;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = u_SpotLightSourcePosition[i] - v_position;
        vec3 direction = normalize(toLight);
        float cone = smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i],
                                dot(direction, -normalize(u_SpotLightSourceDirection[i])));
        float fade = rangeFade(toLight, u_SpotLightSourceRangeInverse[i]) * cone;
        light += u_SpotLightSourceColor[i] * max(dot(normal, direction), 0.0) * fade;
    }
#endif
    return light;
}
)";

// The light's fourth component is 1, so opacity comes from u_color alone. In the shared text a
// light of range 10 at distance 5 fades to 1 - 0.25 = 0.75. A spot light's outer cosine must be
// smaller than its inner one, because smoothstep is undefined otherwise.
const std::string litColorFrag = litFragmentText + R"(
void main()
{
    gl_FragColor = u_color * vec4(lighting(), 1.0);
}
)";

// Light scales the texel's rgb and leaves its alpha alone, so transparent parts of a texture stay
// transparent in darkness. Sums of several lights may exceed 1 and are clamped when written to an
// ordinary colour buffer.
const std::string litTextureFrag = litFragmentText + R"(
void main()
{
    gl_FragColor = texture2D(MO_Texture0, TextureCoordOut) * u_color * vec4(lighting(), 1.0);
}
)";

// No model matrix is applied, so particles must come already placed in the space MO_PMatrix takes,
// facing the camera if they should. The v flip matches the other mesh texts.
const std::string particleVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;

void main()
{
    ColorOut = a_color;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = MO_PMatrix * a_position;
}
)";

// ColorOut varies by particle while u_color tints the whole system; the two multiply, so either
// can fade it out.
const std::string particleTextureFrag = R"(
varying mediump vec2 TextureCoordOut;
varying mediump vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(MO_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// The untextured partner of particleTextureFrag: it leaves TextureCoordOut unread and draws each
// particle as a filled quad.
const std::string particleColorFrag = R"(
varying mediump vec4 ColorOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// Drawn on the far plane; the camera's rotation turns the cube.
const std::string skyboxVert = R"(
uniform mat4 u_cameraRot;
attribute vec3 a_position;

varying vec3 v_reflect;

void main()
{
    vec4 reflect = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = reflect.xyz;
    gl_Position = vec4(a_position.xy, 1.0, 1.0);
}
)";

// textureCube uses the direction alone, so v_reflect needs no normalising. It must be interpolated
// as a vector; a per-vertex lookup would smear the corner texels across the face.
const std::string skyboxFrag = R"(
uniform samplerCube u_Env;
uniform vec4 u_color;

varying vec3 v_reflect;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// The normal is passed on untransformed, so u_lightDir has to be given in the terrain's own space;
// a rotated terrain needs its light direction rotated back. v_texCoord spans the whole map, and
// the fragment stage multiplies it by each detail size to tile the detail textures.
const std::string terrainVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying mediump vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    gl_Position = MO_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Four detail maps blended by the alpha map's r, g, b and (1 - a); light from
// a light map when there is one, else from the light direction.
const std::string terrainFrag = R"(
#ifdef GL_ES
precision mediump float;
#endif

uniform vec3 u_lightDir;
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];

varying vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    vec3 light;
    if (u_has_light_map <= 0) {
        light = vec3(max(dot(normalize(v_normal), -normalize(u_lightDir)), 0.0));
    } else {
        light = texture2D(u_lightMap, v_texCoord).rgb;
    }
    vec4 color;
    if (u_has_alpha <= 0) {
        color = texture2D(u_texture0, v_texCoord);
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r
              + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g
              + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b
              + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);
    }
    gl_FragColor = vec4(color.rgb * light, 1.0);
}
)";

}  // namespace shaders
}  // namespace mosaic
