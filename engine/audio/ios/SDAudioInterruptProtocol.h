// The two small interfaces of the older sound stack: objects that can be
// muted and disabled as a group (engine, sources, long sources, groups), and
// objects with transport controls. Engine thread only.
#pragma once

namespace mosaic {

class SDAudioInterruptProtocol {
public:
    virtual ~SDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class SDAudioTransportProtocol {
public:
    virtual ~SDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

}  // namespace mosaic
