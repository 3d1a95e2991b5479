// The process's audio session: the category that says how our sound mixes
// with other programs', whether the session is active, whether other audio is
// playing, and interruptions (a call, an alarm) delivered to observers.
// The system back end always succeeds; the test back end fails on request and
// reports what a test sets. Safe from any thread; observers are called on the
// thread that posts the interruption, without the session's lock held.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

enum class AudioSessionCategory { Ambient, SoloAmbient, Playback, PlayAndRecord };

// Values as the interruption notifications carry them.
enum class AudioInterruption { Ended = 0, Began = 1 };

class AudioSessionBackend {
public:
    virtual ~AudioSessionBackend() = default;
    // On failure: false, with a platform error code in *error.
    virtual bool setCategory(AudioSessionCategory category, int* error) = 0;
    virtual bool setActive(bool active, int* error) = 0;
    virtual bool isOtherAudioPlaying() = 0;
    // The output route; empty when there is none (the device counts as muted).
    virtual std::string currentRoute() = 0;
};

// A desktop has no session to negotiate: everything succeeds.
class SystemAudioSessionBackend : public AudioSessionBackend {
public:
    bool setCategory(AudioSessionCategory, int* error) override;
    bool setActive(bool, int* error) override;
    bool isOtherAudioPlaying() override { return false; }
    std::string currentRoute() override { return "Speaker"; }
};

// Fails the next calls on request and reports what the test sets.
class TestAudioSessionBackend : public AudioSessionBackend {
public:
    void failNextSetCategory(int count, int error);
    void failNextSetActive(int count, int error);
    void setOtherAudioPlaying(bool playing);
    void setRoute(const std::string& route);
    int setActiveCalls() const;

    bool setCategory(AudioSessionCategory, int* error) override;
    bool setActive(bool, int* error) override;
    bool isOtherAudioPlaying() override;
    std::string currentRoute() override;

private:
    mutable std::mutex _mutex;
    int _categoryFailures = 0;
    int _categoryError = 0;
    int _activeFailures = 0;
    int _activeError = 0;
    int _setActiveCalls = 0;
    bool _otherAudioPlaying = false;
    std::string _route = "Speaker";
};

class AudioSession {
public:
    using InterruptionObserver = std::function<void(AudioInterruption)>;

    static AudioSession& shared();

    // nullptr puts the system back end back.
    void setBackend(std::shared_ptr<AudioSessionBackend> backend);

    bool setCategory(AudioSessionCategory category, int* error = nullptr);
    AudioSessionCategory category() const;
    bool setActive(bool active, int* error = nullptr);
    bool isActive() const;
    bool isOtherAudioPlaying() const;
    std::string currentRoute() const;

    // Returns a token for removeInterruptionObserver.
    int addInterruptionObserver(InterruptionObserver observer);
    void removeInterruptionObserver(int token);
    // The platform posts interruptions; so can a test.
    void postInterruption(AudioInterruption type);

private:
    AudioSession();
    std::shared_ptr<AudioSessionBackend> backend() const;

    mutable std::mutex _mutex;
    std::shared_ptr<AudioSessionBackend> _backend;
    AudioSessionCategory _category = AudioSessionCategory::SoloAmbient;
    bool _active = false;
    int _nextToken = 1;
    std::vector<std::pair<int, std::shared_ptr<InterruptionObserver>>> _observers;
};

}  // namespace kit
