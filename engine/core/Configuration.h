// The process-wide record of how the engine was built and what the GL
// driver offers: named entries in a ValueMap (printed by the console, read
// by the director at start-up) and typed copies that the render and texture
// code query on every use. Engine thread only; gatherGPUInfo needs the GL
// context current.
#pragma once

#include "core/Ref.h"
#include "core/Value.h"

#include <string>

namespace mosaic {

class EventCustom;

class Configuration : public Ref {
public:
    // Null only when the allocation fails.
    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;

    bool init();
    // Reads the driver's strings, limits and extensions into the entries and
    // the typed fields.
    void gatherGPUInfo();

    // The stored value, or the caller's default itself when the key is absent.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value()) const;
    // Replaces or adds an entry (the director reads its start-up keys here).
    void setValue(const std::string& key, const Value& value);
    // Every entry, one per line with a tab before each key.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 and S3TC data are always decoded in software, whatever the driver
    // lists; its answer is kept in "gl.supports_ETC1" and "gl.supports_S3TC".
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsVertexArrayObject() const { return _supportsShareableVAO; }
    bool supportsMapBuffer() const { return true; }
    bool supportsOESDepth24() const { return _supportsOESDepth24; }
    bool supportsOESPackedDepthStencil() const { return _supportsOESPackedDepthStencil; }
    int getMaxDirectionalLights() const { return _maxDirLightInShader; }
    int getMaxPointLights() const { return _maxPointLightInShader; }
    int getMaxSpotLights() const { return _maxSpotLightInShader; }

    // Plain substring search in the driver's extension string (false before
    // the driver was queried).
    bool checkForGLExtension(const std::string& extension) const;

    // "config_file_loaded", the event a configuration loader sends (none is
    // ever loaded); owned by the configuration.
    EventCustom* getLoadedEvent() const { return _loadedEvent; }

private:
    Configuration();

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsOESMapBuffer = false;
    bool _supportsOESDepth24 = false;
    bool _supportsOESPackedDepthStencil = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // The driver's own string; not copied.
    const char* _glExtensions = nullptr;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
    EventCustom* _loadedEvent = nullptr;
};

}  // namespace mosaic
