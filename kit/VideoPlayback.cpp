/*
 * Simulates video playback without decoding anything: time passes only through advance(), and
 * pictures are plain colour fills worked out from the position. The control calls just change
 * flags and the position; update() carries out a pending open, redraws when needed and hands over
 * an end or failure once. A playback lists itself in its back end and reads settings from it
 * through a raw pointer, so the back end must outlive it. The installed back end is kept
 * separately, behind a mutex.
 */
#include "kit/VideoPlayback.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kit {

NullVideoPlayback::NullVideoPlayback(NullVideoBackend* backend) : _backend(backend) {
    _backend->playbacks.push_back(this);
}

NullVideoPlayback::~NullVideoPlayback() {
    auto& list = _backend->playbacks;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void NullVideoPlayback::open(const std::string& url) {
    _url = url;
    _opening = true;
    _open = _playing = _ended = _failed = false;
    _position = 0.0;
    // No real second is -1, so the first update() after opening always draws a picture.
    _shownSecond = -1;
    _image = VideoImage();
    _error.clear();
}

void NullVideoPlayback::play() {
    // Before the open completes, play() only sets the flag, and advance() moves nothing until
    // then.
    if (_failed) return;
    // Playing from the end starts again, as a player whose item ended does.
    if (_open && _position >= _duration) _position = 0.0;
    _playing = true;
    _ended = false;
}

void NullVideoPlayback::pause() { _playing = false; }

void NullVideoPlayback::seek(double seconds) {
    seeks.push_back(seconds);
    _position = std::max(0.0, seconds);
    // The duration is unknown before opening, so an early seek is limited at zero only; update()
    // applies the upper limit once the media is open.
    if (_open) _position = std::min(_position, _duration);
    _ended = false;
}

VideoPlayback::Update NullVideoPlayback::update() {
    Update result;
    if (_opening) {
        _opening = false;
        if (!_backend->available || _backend->failing.count(_url)) {
            _failed = true;
            _playing = false;
            _error = _backend->available ? "cannot open " + _url : "no video back end installed";
            result.failed = true;
            return result;
        }
        _open = true;
        // Copied at opening, so later changes to the back end's duration leave this playback
        // alone, while width and height are read again at each redraw.
        _duration = _backend->duration;
        _position = std::min(_position, _duration);
        result.opened = true;
    }
    if (!_open) return result;
    long second = static_cast<long>(std::floor(_position));
    // Moving from 1.2 to 1.8 stays within second 1 and gives no new image.
    if (second != _shownSecond) {
        refreshImage();
        _shownSecond = second;
        result.newImage = true;
    }
    if (_ended) {
        result.ended = true;
        _ended = false;
    }
    return result;
}

void NullVideoPlayback::advance(double seconds) {
    if (!_open || !_playing) return;
    _position += seconds;
    if (_position >= _duration) {
        // With a duration of 3.0, advancing by 1.0 from 2.5 stops at 3.0, and the next update()
        // reports the end.
        _position = _duration;
        _playing = false;
        _ended = true;
    }
}

std::uint32_t NullVideoPlayback::colourAt(double seconds) {
    static const std::uint32_t colours[] = {0xff0000ffu, 0x00ff00ffu, 0x0000ffffu,
                                            0xffff00ffu, 0x00ffffffu, 0xff00ffffu};
    long second = std::max(0L, static_cast<long>(std::floor(seconds)));
    // At 7.4 seconds the second is 7, and 7 % 6 picks entry 1, green.
    return colours[second % 6];
}

void NullVideoPlayback::refreshImage() {
    _image.width = _backend->width;
    _image.height = _backend->height;
    _image.time = _position;
    std::uint32_t colour = colourAt(_position);
    _image.rgba.resize(static_cast<size_t>(_image.width) * _image.height * 4);
    for (size_t i = 0; i < _image.rgba.size(); i += 4) {
        _image.rgba[i] = static_cast<std::uint8_t>(colour >> 24);
        _image.rgba[i + 1] = static_cast<std::uint8_t>(colour >> 16);
        _image.rgba[i + 2] = static_cast<std::uint8_t>(colour >> 8);
        _image.rgba[i + 3] = static_cast<std::uint8_t>(colour);
    }
}

std::unique_ptr<VideoPlayback> NullVideoBackend::createPlayback() {
    return std::make_unique<NullVideoPlayback>(this);
}

void NullVideoBackend::advance(double seconds) {
    for (NullVideoPlayback* playback : playbacks) playback->advance(seconds);
}

namespace {

std::mutex s_mutex;

std::shared_ptr<VideoBackend> unavailableBackend() {
    auto backend = std::make_shared<NullVideoBackend>();
    backend->available = false;
    return backend;
}

std::shared_ptr<VideoBackend>& installed() {
    static std::shared_ptr<VideoBackend> backend = unavailableBackend();
    return backend;
}

}  // namespace

std::shared_ptr<VideoBackend> currentVideoBackend() {
    std::lock_guard<std::mutex> lock(s_mutex);
    // The caller gets its own shared reference, so a later install does not destroy a back end
    // still held.
    return installed();
}

void installVideoBackend(std::shared_ptr<VideoBackend> backend) {
    std::lock_guard<std::mutex> lock(s_mutex);
    installed() = backend ? std::move(backend) : unavailableBackend();
}

}  // namespace kit
