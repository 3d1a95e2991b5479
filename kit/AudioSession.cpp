// The audio session front and its two back ends.
#include "kit/AudioSession.h"

#include <algorithm>

namespace kit {

// --- System back end ---

bool SystemAudioSessionBackend::setCategory(AudioSessionCategory, int* error) {
    if (error) *error = 0;
    return true;
}

bool SystemAudioSessionBackend::setActive(bool, int* error) {
    if (error) *error = 0;
    return true;
}

// --- Test back end ---

void TestAudioSessionBackend::failNextSetCategory(int count, int error) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Replaces what was left of an earlier request rather than adding to it. After a count of 2
    // and an error of 7, two setCategory calls fail with 7 and the third succeeds with 0.
    _categoryFailures = count;
    _categoryError = error;
}

void TestAudioSessionBackend::failNextSetActive(int count, int error) {
    std::lock_guard<std::mutex> lock(_mutex);
    _activeFailures = count;
    _activeError = error;
}

void TestAudioSessionBackend::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudioPlaying = playing;
}

void TestAudioSessionBackend::setRoute(const std::string& route) {
    std::lock_guard<std::mutex> lock(_mutex);
    _route = route;
}

int TestAudioSessionBackend::setActiveCalls() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _setActiveCalls;
}

bool TestAudioSessionBackend::setCategory(AudioSessionCategory, int* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_categoryFailures > 0) {
        --_categoryFailures;
        if (error) *error = _categoryError;
        return false;
    }
    if (error) *error = 0;
    return true;
}

bool TestAudioSessionBackend::setActive(bool, int* error) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Counted before the outcome is chosen, so failed calls are included, and so are calls that
    // deactivate.
    ++_setActiveCalls;
    if (_activeFailures > 0) {
        --_activeFailures;
        if (error) *error = _activeError;
        return false;
    }
    if (error) *error = 0;
    return true;
}

bool TestAudioSessionBackend::isOtherAudioPlaying() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudioPlaying;
}

std::string TestAudioSessionBackend::currentRoute() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _route;
}

// --- Session ---

AudioSession::AudioSession() : _backend(std::make_shared<SystemAudioSessionBackend>()) {}

AudioSession& AudioSession::shared() {
    // Never destroyed: the audio engine leaves it from the application
    // object's static destructor, which runs after statics made on first
    // use, as this one would be, are gone.
    static AudioSession* const session = new AudioSession();
    return *session;
}

void AudioSession::setBackend(std::shared_ptr<AudioSessionBackend> backend) {
    std::lock_guard<std::mutex> lock(_mutex);
    // _backend is never null, which lets the other methods call through backend() unchecked. The
    // recorded category and active flag stay as they were; they are not replayed to the new back
    // end.
    _backend = backend ? std::move(backend) : std::make_shared<SystemAudioSessionBackend>();
}

// Hands out a share of the back end, so a call already running on it stays valid while
// setBackend() replaces it on another thread.
std::shared_ptr<AudioSessionBackend> AudioSession::backend() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _backend;
}

bool AudioSession::setCategory(AudioSessionCategory category, int* error) {
    // The back end is called before the lock is taken, so a slow one does not hold up other users
    // of the session. A refusal returns here and leaves the recorded category at the last one
    // accepted.
    if (!backend()->setCategory(category, error)) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _category = category;
    return true;
}

AudioSessionCategory AudioSession::category() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AudioSession::setActive(bool active, int* error) {
    // As in setCategory(), isActive() changes only once the back end has agreed; a failed
    // deactivation still reads as active.
    if (!backend()->setActive(active, error)) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    _active = active;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

bool AudioSession::isOtherAudioPlaying() const { return backend()->isOtherAudioPlaying(); }

std::string AudioSession::currentRoute() const { return backend()->currentRoute(); }

int AudioSession::addInterruptionObserver(InterruptionObserver observer) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Tokens count up from 1 and are not handed out again after a removal, so a stale token cannot
    // remove a later observer.
    int token = _nextToken++;
    // Held by shared pointer so that postInterruption() can keep the function alive after its
    // entry is erased.
    _observers.emplace_back(token, std::make_shared<InterruptionObserver>(std::move(observer)));
    return token;
}

// An unknown token changes nothing. An interruption being delivered works from its own copy of the
// list, so an observer removed meanwhile may still be called once more.
void AudioSession::removeInterruptionObserver(int token) {
    std::lock_guard<std::mutex> lock(_mutex);
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [token](const auto& entry) { return entry.first == token; }),
                     _observers.end());
}

void AudioSession::postInterruption(AudioInterruption type) {
    // Observers run without the lock, so one may add or remove observers.
    std::vector<std::shared_ptr<InterruptionObserver>> observers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Copied in the order of registration, which is the order of the calls; an observer added
        // during delivery first hears the next interruption.
        for (const auto& entry : _observers) observers.push_back(entry.second);
    }
    for (const auto& observer : observers) {
        // Calling an empty std::function would throw and keep the remaining observers from being
        // told.
        if (*observer) (*observer)(type);
    }
}

}  // namespace kit
