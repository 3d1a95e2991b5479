// Long sounds of the older sound stack.
#include "audio/ios/SDLongAudioSource.h"

#include "audio/ios/SDAudioManager.h"
#include "audio/ios/SDLongAudioPlayer.h"
#include "audio/ios/SDUtilities.h"

namespace mosaic {

// Passes commands on to a streaming player while keeping its own record of volume, mute, loops and
// pause state. Loading replaces the player and gives the new one the recorded settings, so these
// can be set before a file is loaded. Commands update the flags even when there is no player. The
// end of playback travels back from the player's callback to the delegate.
SDLongAudioSource::SDLongAudioSource() = default;
// Defined here because destroying the unique_ptr needs the complete player type, which the header
// only declares.
SDLongAudioSource::~SDLongAudioSource() = default;

void SDLongAudioSource::load(const std::string& filePath) {
    if (_state == LongSourceLoaded && filePath == _audioSourceFilePath) {
        pause();
        rewind();
    } else {
        _audioSourcePlayer.reset();
        _audioSourceFilePath = filePath;
        auto player = std::make_unique<SDLongAudioPlayer>();
        if (player->initWithContentsOfFile(SDUtilities::fullPathFromRelativePath(filePath))) {
            player->prepareToPlay();
            // Capturing this is sound because the source owns the player, and a destroyed player
            // drops callbacks still waiting.
            player->setFinishCallback([this](bool ok) { audioPlayerDidFinishPlaying(ok); });
            _audioSourcePlayer = std::move(player);
            if (_delegate) _delegate->sdAudioSourceFileDidChange(this);
        }
    }
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setVolume(_mute ? 0.0f : _volume);
        _audioSourcePlayer->setNumberOfLoops(_numberOfLoops);
    }
    // Also reached when the file could not be opened; the player is null then, which is why the
    // other methods test the pointer and not just the state.
    _state = LongSourceLoaded;
}

void SDLongAudioSource::play() {
    if (!_enabled) return;
    _systemPaused = false;
    _paused = false;
    _stopped = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

// Unlike a pause, this blocks resume() until play() or rewind() clears _stopped.
void SDLongAudioSource::stop() {
    _paused = false;
    _stopped = true;
    if (_audioSourcePlayer) _audioSourcePlayer->stop();
}

void SDLongAudioSource::pause() {
    _paused = true;
    if (_audioSourcePlayer) _audioSourcePlayer->pause();
}

// Starts playback from the beginning, even when the sound was paused or stopped.
void SDLongAudioSource::rewind() {
    _paused = false;
    if (_audioSourcePlayer) {
        _audioSourcePlayer->setCurrentTime(0.0);
        _audioSourcePlayer->play();
    }
    _stopped = false;
}

void SDLongAudioSource::resume() {
    if (_stopped) return;
    _paused = false;
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

bool SDLongAudioSource::isPlaying() const {
    if (_state == LongSourceInit || !_audioSourcePlayer) return false;
    return _audioSourcePlayer->isPlaying();
}

// While muted the value is only recorded; setMute(false) hands it to the player.
void SDLongAudioSource::setVolume(float volume) {
    _volume = volume;
    if (_state == LongSourceLoaded && !_mute && _audioSourcePlayer) {
        _audioSourcePlayer->setVolume(volume);
    }
}

void SDLongAudioSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (_audioSourcePlayer) _audioSourcePlayer->setVolume(mute ? 0.0f : _volume);
    _mute = mute;
}

void SDLongAudioSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled && _audioSourcePlayer) {
        // Pausing comes first, because setCurrentTime would restart a player that is still
        // playing. Enabling again does not start the sound.
        _audioSourcePlayer->pause();
        _audioSourcePlayer->setCurrentTime(0.0);
    }
}

void SDLongAudioSource::setNumberOfLoops(int loops) {
    if (_audioSourcePlayer) _audioSourcePlayer->setNumberOfLoops(loops);
    _numberOfLoops = loops;
}

void SDLongAudioSource::audioPlayerDidFinishPlaying(bool /*successfully*/) {
    if (_delegate) _delegate->sdAudioSourceDidFinishPlaying(this);
}

void SDLongAudioSource::audioPlayerEndInterruption() {
    // Asking the manager must not create one: it exists only when started.
    if (_backgroundMusic) {
        // Background music stays silent unless an initialised manager agrees to play it; other
        // sounds continue without asking.
        if (SDAudioManager::sharedManagerState() != ManagerInitialised ||
            !SDAudioManager::sharedManager()->willPlayBackgroundMusic()) {
            return;
        }
    }
    if (_audioSourcePlayer) _audioSourcePlayer->play();
}

SDLongAudioSourceFader::SDLongAudioSourceFader(SDLongAudioSource* target, int type,
                                               float startVal, float endVal)
    : SDPropertyModifier(target, type, startVal, endVal) {}

void SDLongAudioSourceFader::_setTargetProperty(float value) {
    static_cast<SDLongAudioSource*>(_target)->setVolume(value);
}

float SDLongAudioSourceFader::_getTargetProperty() {
    return static_cast<SDLongAudioSource*>(_target)->volume();
}

// A finished fade pauses instead of stopping, so resume() can still continue from the same
// position.
void SDLongAudioSourceFader::_stopTarget() { static_cast<SDLongAudioSource*>(_target)->pause(); }

}  // namespace mosaic
