// Passes mute and enabled changes on to a group of targets (engines, sources,
// long sources, other groups). Engine thread only.
#pragma once

#include <vector>

#include "audio/ios/SDAudioInterruptProtocol.h"
#include "core/Ref.h"

namespace mosaic {

class SDAudioInterruptTargetGroup : public Ref, public SDAudioInterruptProtocol {
public:
    SDAudioInterruptTargetGroup();
    ~SDAudioInterruptTargetGroup() override;

    // Gives the target the group's values, then holds it (retained when it
    // is a Ref).
    void addAudioInterruptTarget(SDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(SDAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<SDAudioInterruptProtocol*> _children;
};

}  // namespace mosaic
