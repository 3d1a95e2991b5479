// The sprite-frame cache: sprite sheets of formats 0 to 3, aliases, meshes
// and nine-patch frames.
#include "renderer/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/Director.h"
#include "core/Geometry.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "kit/MemoryShortage.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/NinePatchImageParser.h"
#include "renderer/SpriteFrame.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace mosaic {

namespace {

// Turns sprite sheets into named, retained frames and finds them again by name or alias.
// addSpriteFramesWithFile reads a sheet and its texture and passes both to
// addSpriteFramesWithDictionary, which has makeFrame check and build each entry not cached yet and
// insertFrame store the result. A bad entry costs only its own frame, while a missing texture, a
// missing "frames" dictionary or an unknown format stops the whole sheet. The name map is shared
// by all sheets, so the sheet that first supplies a name keeps it. Aliases live in their own map,
// consulted only when no frame has the name.
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// The pixel formats a sheet's metadata may ask its texture to be made in.
const std::unordered_map<std::string, PixelFormat>& pixelFormatNames() {
    // Built on the first call and shared after that. Some formats have two spellings: "RGB5A1" and
    // "RGBA5551" give the same format.
    static const std::unordered_map<std::string, PixelFormat> names = {
        {"RGBA8888", PixelFormat::RGBA8888}, {"RGBA4444", PixelFormat::RGBA4444},
        {"RGB5A1", PixelFormat::RGB5A1},     {"RGBA5551", PixelFormat::RGB5A1},
        {"RGB565", PixelFormat::RGB565},     {"A8", PixelFormat::A8},
        {"ALPHA", PixelFormat::A8},          {"I8", PixelFormat::I8},
        {"AI88", PixelFormat::AI88},         {"ALPHA_INTENSITY", PixelFormat::AI88},
        {"RGB888", PixelFormat::RGB888},
    };
    return names;
}

// Gives a reference into the map, or to the shared null value when the key is missing, so the map
// must outlive the result. It never inserts a key.
const Value& entry(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// Geometry text of a frame. A missing key reads as zero, as it always has;
// text that is there but gives no usable value marks the frame as damaged.
struct GeometryReader {
    // The three references point at makeFrame's arguments, so a reader must not outlive the call
    // that made it.
    const ValueMap& dict;
    const std::string& frameName;
    const std::string& sheet;
    // Set by complain and never cleared: makeFrame can read every key, have each bad one logged,
    // and test once at the end.
    bool damaged = false;

    void complain(const char* key, const std::string& text) {
        log("SpriteFrameCache::addSpriteFramesWithFile error: frame \"%s\" of \"%s\" has a bad \"%s\" (\"%s\"); "
            "the frame is skipped",
            frameName.c_str(), sheet.c_str(), key, text.c_str());
        damaged = true;
    }
    Rect rect(const char* key) {
        const std::string text = entry(dict, key).asString();
        const Rect r = RectFromString(text);
        // Empty text skips the test, which is how a missing key gets through. The finite test is
        // needed beside the size test because NaN <= 0 is false. A width of 0 with a height of 16
        // counts as damaged.
        if (!text.empty() && (!finite(r.origin.x, r.origin.y) || !finite(r.size.width, r.size.height) ||
                              r.size.width <= 0.0f || r.size.height <= 0.0f)) {
            complain(key, text);
        }
        return r;
    }
    Size size(const char* key) {
        const std::string text = entry(dict, key).asString();
        const Size s = SizeFromString(text);
        if (!text.empty() && (!finite(s.width, s.height) || s.width <= 0.0f || s.height <= 0.0f)) complain(key, text);
        return s;
    }
    Vec2 point(const char* key) {
        const std::string text = entry(dict, key).asString();
        const Vec2 p = PointFromString(text);
        // Offsets and anchors may rightly be zero or negative, so only values that are not finite
        // are refused.
        if (!finite(p.x, p.y)) complain(key, text);
        return p;
    }
};

// makeFrame starts from UNUSABLE, so a frame without "vertices" takes the same quad path as one
// whose mesh was refused.
enum class Mesh { BUILT, UNUSABLE, OFF_PAGE };

// The mesh of a format-3 frame. UNUSABLE (logged) when its lists do not
// describe one: every pair of "vertices" needs its pair of "verticesUV", and
// every index of "triangles" must name one of those vertices; the frame is
// then drawn as a quad. OFF_PAGE (logged) when a "verticesUV" pair lies
// outside the texture page: like a rectangle off the page, it would draw the
// page's stretched edge, so the frame is skipped.
Mesh buildMesh(const ValueMap& frameDict, Texture2D* texture, const Size& untrimmedSize,
               const std::string& frameName, const std::string& sheet, PolygonInfo* info) {
    // The lists are flat: a mesh of 4 vertices and 2 triangles has 8 numbers in "vertices", 8 in
    // "verticesUV" and 6 in "triangles".
    const std::vector<int> vertices = utils::parseIntegerList(entry(frameDict, "vertices").asString());
    const std::vector<int> uvs = utils::parseIntegerList(entry(frameDict, "verticesUV").asString());
    const std::vector<int> indices = utils::parseIntegerList(entry(frameDict, "triangles").asString());

    // Holds the first reason found. The tests build on each other: half the list size is the
    // vertex count only once the size is known to be even.
    const char* fault = nullptr;
    if (vertices.empty() || vertices.size() % 2 != 0) {
        fault = "\"vertices\" is not a list of x y pairs";
    } else if (uvs.size() != vertices.size()) {
        fault = "\"verticesUV\" does not give one u v pair per vertex";
    } else if (vertices.size() / 2 > static_cast<std::size_t>(TrianglesCommand::MAX_VERTICES)) {
        fault = "it has more vertices than a draw can take";
    } else if (indices.empty() || indices.size() % 3 != 0 ||
               indices.size() > static_cast<std::size_t>(TrianglesCommand::MAX_INDICES)) {
        fault = "\"triangles\" is not a list of index triples";
    } else {
        const int vertexCount = static_cast<int>(vertices.size() / 2);
        for (int index : indices) {
            // With 8 numbers in "vertices" the count is 4, so indices 0 to 3 pass and 4 is
            // refused. Negative ones must go too, since the later cast to unsigned short would
            // turn -1 into 65535.
            if (index < 0 || index >= vertexCount) {
                fault = "\"triangles\" names a vertex that does not exist";
                break;
            }
        }
    }
    if (fault) {
        log("SpriteFrameCache::addSpriteFramesWithFile error: the mesh of frame \"%s\" of \"%s\" is unusable (%s); "
            "the frame is drawn as a quad",
            frameName.c_str(), sheet.c_str(), fault);
        return Mesh::UNUSABLE;
    }
    // uvs[i + 1] exists because the checks above made this list as long as "vertices", whose size
    // is even. Each pair is tested as a rectangle of no size, that is, a point.
    for (std::size_t i = 0; i < uvs.size(); i += 2) {
        if (!SpriteFrame::liesOnTexture(Rect(float(uvs[i]), float(uvs[i + 1]), 0.0f, 0.0f), false, texture)) {
            log("SpriteFrameCache::addSpriteFramesWithFile error: frame \"%s\" of \"%s\" has mesh coordinates "
                "(%d, %d) outside its %d x %d texture; the frame is skipped",
                frameName.c_str(), sheet.c_str(), uvs[i], uvs[i + 1], texture->getPixelsWide(),
                texture->getPixelsHigh());
            return Mesh::OFF_PAGE;
        }
    }

    const float scale = Director::getInstance()->getContentScaleFactor();
    const float textureWidth = static_cast<float>(texture->getPixelsWide());
    const float textureHeight = static_cast<float>(texture->getPixelsHigh());
    const int vertexCount = static_cast<int>(vertices.size() / 2);
    const int indexCount = static_cast<int>(indices.size());
    // The nothrow form gives null instead of an exception, so a shortage costs the frame its mesh
    // and not the whole load. If only one array was made, its unique_ptr frees it on return.
    std::unique_ptr<VertexPosColorTex[]> verts(new (std::nothrow) VertexPosColorTex[vertexCount]);
    std::unique_ptr<unsigned short[]> triangleIndices(new (std::nothrow) unsigned short[indexCount]);
    if (!verts || !triangleIndices) {
        kit::noteMemoryShortage();
        log("SpriteFrameCache::addSpriteFramesWithFile error: no memory for the mesh of frame \"%s\"",
            frameName.c_str());
        return Mesh::UNUSABLE;
    }
    for (int i = 0; i < vertexCount; ++i) {
        VertexPosColorTex& v = verts[i];
        // The sheet counts y downwards from the top of the untrimmed sprite, the mesh upwards,
        // hence the subtraction. With a height of 64 and a scale of 2, the vertex (20, 10) becomes
        // (10, 27).
        v.vertices = Vec3(vertices[2 * i] / scale, (untrimmedSize.height - vertices[2 * i + 1]) / scale, 0.0f);
        v.colors = Color4B::WHITE;
        // Pixels become fractions of the page: u 128 on a texture 512 wide gives 0.25. The sizes
        // are floats, so this is no integer division.
        v.texCoords = TexCoord(uvs[2 * i] / textureWidth, uvs[2 * i + 1] / textureHeight);
    }
    for (int i = 0; i < indexCount; ++i) triangleIndices[i] = static_cast<unsigned short>(indices[i]);

    TrianglesCommand::Triangles triangles;
    triangles.vertCount = vertexCount;
    triangles.indexCount = indexCount;
    // From release() on, the unique_ptrs no longer free the arrays; adoptTriangles passes them to
    // info. Keep early returns out of the lines between, or the arrays leak.
    triangles.verts = verts.release();
    triangles.indices = triangleIndices.release();
    info->adoptTriangles(triangles);
    info->rect = Rect(0.0f, 0.0f, untrimmedSize.width, untrimmedSize.height);
    return Mesh::BUILT;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // There is no lock here, so two threads making the first call together could each build a
    // cache.
    if (!s_sharedSpriteFrameCache) s_sharedSpriteFrameCache = new SpriteFrameCache();
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    // The null test allows a call before first use or a second call. Clearing the pointer lets a
    // later getInstance start a new, empty cache.
    if (s_sharedSpriteFrameCache) s_sharedSpriteFrameCache->release();
    s_sharedSpriteFrameCache = nullptr;
}

SpriteFrameCache::SpriteFrameCache() {
    // The load factors come before reserve, which works out its bucket count from them.
    _spriteFramesAliases.max_load_factor(1.0f);
    _spriteFrames.max_load_factor(1.0f);
    _indexPlist2Frames.max_load_factor(1.0f);
    _indexFrame2Plist.max_load_factor(1.0f);
    _isPlistFull.max_load_factor(1.0f);
    _spriteFramesAliases.reserve(20);
    _spriteFrames.reserve(20);
}

SpriteFrameCache::~SpriteFrameCache() {
    // Gives back the one reference insertFrame took for each frame; a frame retained elsewhere
    // lives on.
    for (auto& named : _spriteFrames) named.second->release();
}

// --- Loading sheets ---

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->resolveFullPath(sheet);
    // An unresolved path becomes an empty dictionary, so it meets the same error below as a file
    // that gives no values.
    const ValueMap dictionary = fullPath.empty() ? ValueMap() : files->getValueMapFromFile(fullPath);
    if (dictionary.empty()) {
        log("SpriteFrameCache::addSpriteFramesWithFile error: \"%s\" cannot be read as a sprite sheet", sheet.c_str());
        return;
    }

    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (!textures) return;
    Texture2D* texture = nullptr;
    const Value& metadata = entry(dictionary, "metadata");
    const std::string formatName =
        metadata.getType() == Value::Type::MAP ? entry(metadata.asValueMapConst(), "pixelFormat").asString() : "";
    // No metadata, or a name not in the table, means the texture is loaded in the current default
    // format.
    auto named = pixelFormatNames().find(formatName);
    if (named != pixelFormatNames().end()) {
        // The default format is global to Texture2D, so it is changed only around this one load.
        // Without putting it back, textures loaded later would take this sheet's format.
        const PixelFormat saved = Texture2D::getDefaultPixelFormat();
        Texture2D::setDefaultPixelFormat(named->second);
        texture = textures->addImage(textureFile);
        Texture2D::setDefaultPixelFormat(saved);
    } else {
        texture = textures->addImage(textureFile);
    }
    if (!texture) {
        log("SpriteFrameCache::addSpriteFramesWithFile error: no texture \"%s\" for \"%s\"", textureFile.c_str(),
            sheet.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture, sheet);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& sheet) {
    if (!texture) return;
    const Value& frames = entry(dictionary, "frames");
    if (frames.getType() != Value::Type::MAP) {
        log("SpriteFrameCache::addSpriteFramesWithFile error: \"%s\" has no \"frames\" dictionary", sheet.c_str());
        return;
    }
    const Value& metadata = entry(dictionary, "metadata");
    // A sheet without metadata is read as format 0.
    const int format =
        metadata.getType() == Value::Type::MAP ? entry(metadata.asValueMapConst(), "format").asInt() : 0;
    if (format < 0 || format > 3) {
        log("SpriteFrameCache::addSpriteFramesWithFile error: \"%s\" is of format %d, not 0 to 3; no frame is added",
            sheet.c_str(), format);
        return;
    }

    TextureCache* textures = Director::getInstance()->getTextureCache();
    // Only the texture object is passed in, so its cache key serves as the file name when a
    // nine-patch frame needs the image decoded.
    const std::string textureFileName = textures ? textures->findKeyOfTexture(texture) : std::string();
    // Decoded once per sheet, and only when a nine-patch frame asks for it.
    Image* ninePatchImage = nullptr;
    // Remembers a failed attempt as well: a null image alone would make every further nine-patch
    // frame try the load again.
    bool ninePatchImageTried = false;

    for (const auto& item : frames.asValueMapConst()) {
        const std::string& name = item.first;
        // The cached frame stays, along with its sheet record. The new entry is not even parsed,
        // so its aliases are not registered either.
        if (_spriteFrames.count(name)) continue;
        if (item.second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache::addSpriteFramesWithFile error: frame \"%s\" of \"%s\" is not a dictionary",
                name.c_str(), sheet.c_str());
            continue;
        }
        SpriteFrame* frame = makeFrame(name, item.second.asValueMapConst(), format, texture, sheet);
        if (!frame) continue;

        if (NinePatchImageParser::isNinePatchImage(name)) {
            if (!ninePatchImageTried) {
                ninePatchImageTried = true;
                ninePatchImage = new Image();
                if (!ninePatchImage->loadFromFile(textureFileName)) {
                    ninePatchImage->release();
                    ninePatchImage = nullptr;
                }
            }
            // Without a decoded image the frame is still added, only with no cap inset.
            if (ninePatchImage) {
                const NinePatchImageParser parser(ninePatchImage, frame->getRectInPixels(), frame->isRotated());
                texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
            }
        }
        insertFrame(frame, name, sheet);
    }
    // Reached only when the loop has run through, so the early returns above do not mark the
    // sheet. Entries skipped inside the loop do not prevent the mark.
    _isPlistFull[sheet] = true;
    if (ninePatchImage) ninePatchImage->release();
}

// Reads the keys of the sheet's format into common locals, then checks them, registers aliases and
// creates the frame. The order matters: an entry refused by the checks leaves no alias behind. The
// cache's own reference is taken later, by insertFrame.
SpriteFrame* SpriteFrameCache::makeFrame(const std::string& name, const ValueMap& frameDict, int format,
                                         Texture2D* texture, const std::string& sheet) {
    GeometryReader read{frameDict, name, sheet};
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size untrimmedSize;
    PolygonInfo mesh;
    Mesh meshResult = Mesh::UNUSABLE;
    Vec2 anchor;
    bool hasAnchor = false;

    if (format == 0) {
        rect = Rect(entry(frameDict, "x").asFloat(), entry(frameDict, "y").asFloat(),
                    entry(frameDict, "width").asFloat(), entry(frameDict, "height").asFloat());
        offset = Vec2(entry(frameDict, "offsetX").asFloat(), entry(frameDict, "offsetY").asFloat());
        // The sign is dropped, so an original width of -64 reads as 64.
        untrimmedSize = Size(static_cast<float>(std::abs(entry(frameDict, "originalWidth").asInt())),
                             static_cast<float>(std::abs(entry(frameDict, "originalHeight").asInt())));
        // This format stores plain numbers instead of geometry text, so the reader's own checks do
        // not run and the finite test is made here.
        if (!finite(rect.origin.x, rect.origin.y) || !finite(rect.size.width, rect.size.height) ||
            !finite(offset.x, offset.y)) {
            read.complain("x/y/width/height/offsetX/offsetY", "not finite");
        }
    } else if (format == 1 || format == 2) {
        rect = read.rect("frame");
        // A "rotated" key in a format 1 sheet is ignored.
        rotated = format == 2 && entry(frameDict, "rotated").asBool();
        offset = read.point("offset");
        untrimmedSize = read.size("sourceSize");
    } else {
        const Size spriteSize = read.size("spriteSize");
        offset = read.point("spriteOffset");
        untrimmedSize = read.size("spriteSourceSize");
        const Rect textureRect = read.rect("textureRect");
        // The position comes from "textureRect" and the size from "spriteSize". The size inside
        // "textureRect" is not used, though a bad one still marks the frame as damaged.
        rect = Rect(textureRect.origin, spriteSize);
        rotated = entry(frameDict, "textureRotated").asBool();
        if (frameDict.count("vertices")) {
            // Must follow the reading of "spriteSourceSize", because buildMesh flips the vertices
            // with the untrimmed height.
            meshResult = buildMesh(frameDict, texture, untrimmedSize, name, sheet, &mesh);
        }
        if (frameDict.count("anchor")) {
            anchor = read.point("anchor");
            // Tells an anchor given as zero from one not given; without the key the frame keeps
            // the anchor it was created with.
            hasAnchor = true;
        }
    }
    if (read.damaged || meshResult == Mesh::OFF_PAGE) return nullptr;
    if (!SpriteFrame::liesOnTexture(rect, rotated, texture)) {
        log("SpriteFrameCache::addSpriteFramesWithFile error: frame \"%s\" of \"%s\" (%g, %g, %g x %g%s) lies outside "
            "its %d x %d texture; the frame is skipped",
            name.c_str(), sheet.c_str(), static_cast<double>(rect.origin.x), static_cast<double>(rect.origin.y),
            static_cast<double>(rect.size.width), static_cast<double>(rect.size.height), rotated ? ", rotated" : "",
            texture->getPixelsWide(), texture->getPixelsHigh());
        return nullptr;
    }

    // Aliases of the frame; one already naming another frame now names this.
    const Value& aliases = entry(frameDict, "aliases");
    if (format == 3 && aliases.getType() == Value::Type::VECTOR) {
        for (const Value& alias : aliases.asValueVectorConst()) {
            const std::string aliasName = alias.asString();
            // Stores the frame's name and not its pointer, so the alias map holds no reference to
            // count.
            if (!aliasName.empty()) _spriteFramesAliases[aliasName] = Value(name);
        }
    }

    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, untrimmedSize);
    if (!frame) return nullptr;
    if (meshResult == Mesh::BUILT) frame->setPolygonInfo(mesh);
    if (hasAnchor) frame->setAnchorPoint(anchor);
    return frame;
}

void SpriteFrameCache::insertFrame(SpriteFrame* frame, const std::string& name, const std::string& sheet) {
    // Retained before the old occupant is released: were both the same frame, releasing first
    // could destroy it.
    frame->retain();
    // A reference to the map's own pointer, which is null when the name is new.
    SpriteFrame*& slot = _spriteFrames[name];
    if (slot) slot->release();
    slot = frame;
    _indexPlist2Frames[sheet].insert(name);
    _indexFrame2Plist[name] = sheet;
}

// --- Looking up ---

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // A real name wins over an equal alias. Aliases are followed one step only: if "a" names "b"
    // and "b" is itself just an alias, the result is null. The pointer is not retained for the
    // caller.
    auto found = _spriteFrames.find(name);
    if (found != _spriteFrames.end()) return found->second;
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    auto target = _spriteFrames.find(alias->second.asString());
    return target == _spriteFrames.end() ? nullptr : target->second;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& sheet) const {
    // Uses find because indexing would add an entry for every sheet merely asked about.
    auto it = _isPlistFull.find(sheet);
    return it != _isPlistFull.end() && it->second;
}

std::string SpriteFrameCache::getSheetOfFrame(const std::string& name) const {
    // Looks up frame names only, so an alias gives "".
    auto it = _indexFrame2Plist.find(name);
    return it == _indexFrame2Plist.end() ? std::string() : it->second;
}

}  // namespace mosaic
