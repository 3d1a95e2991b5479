// The process-wide cache of sprite frames: reads sprite sheets (property
// lists of formats 0 to 3 describing the frames packed into one texture) and
// keeps every frame by name, with aliases. Frames stay until the cache is
// destroyed (the director does it when it shuts down). Engine thread only.
#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "core/Value.h"

namespace mosaic {

class Image;
class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Ref {
public:
    // Made on first use; never null.
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;

    // Reads the sheet (resolved through the search paths) and adds the frames
    // not cached yet, cut from the texture file (also resolved through the
    // search paths, not relative to the sheet). What the sheet gets wrong is
    // logged and skipped; the rest is added.
    void addSpriteFramesWithFile(const std::string& sheet, const std::string& textureFile);
    // The frames of a sheet already read, cut from the texture; sheet names
    // the sheet in the cache's records.
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture, const std::string& sheet);

    // The frame of that name, else of the frame that name is an alias of;
    // null when neither exists.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // Whether every frame of the sheet has been added.
    bool isSpriteFramesWithFileLoaded(const std::string& sheet) const;
    // The sheet a frame came from ("" when none).
    std::string getSheetOfFrame(const std::string& name) const;
    std::size_t getSpriteFrameCount() const { return _spriteFrames.size(); }

private:
    SpriteFrameCache();

    // The frame of one entry of a sheet, or null (logged) when the entry is
    // unusable.
    SpriteFrame* makeFrame(const std::string& name, const ValueMap& frameDict, int format, Texture2D* texture,
                           const std::string& sheet);
    void insertFrame(SpriteFrame* frame, const std::string& name, const std::string& sheet);

    ValueMap _spriteFramesAliases;                             // alias -> frame name
    std::unordered_map<std::string, SpriteFrame*> _spriteFrames;  // retained
    std::unordered_map<std::string, std::set<std::string>> _indexPlist2Frames;
    std::unordered_map<std::string, std::string> _indexFrame2Plist;
    std::unordered_map<std::string, bool> _isPlistFull;
};

}  // namespace mosaic
