// Group of mute/enable targets.
#include "audio/ios/SDAudioInterruptTargetGroup.h"

#include <algorithm>

namespace mosaic {

SDAudioInterruptTargetGroup::SDAudioInterruptTargetGroup() { _children.reserve(32); }

SDAudioInterruptTargetGroup::~SDAudioInterruptTargetGroup() {
    for (SDAudioInterruptProtocol* child : _children) {
        if (Ref* ref = dynamic_cast<Ref*>(child)) ref->release();
    }
}

void SDAudioInterruptTargetGroup::addAudioInterruptTarget(SDAudioInterruptProtocol* target) {
    if (!target) return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    if (Ref* ref = dynamic_cast<Ref*>(target)) ref->retain();
    _children.push_back(target);
}

void SDAudioInterruptTargetGroup::removeAudioInterruptTarget(SDAudioInterruptProtocol* target) {
    auto found = std::find(_children.begin(), _children.end(), target);
    if (found == _children.end()) return;
    _children.erase(found);
    if (Ref* ref = dynamic_cast<Ref*>(target)) ref->release();
}

void SDAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    for (SDAudioInterruptProtocol* child : _children) child->setMute(mute);
}

void SDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (SDAudioInterruptProtocol* child : _children) child->setEnabled(enabled);
}

}  // namespace mosaic
