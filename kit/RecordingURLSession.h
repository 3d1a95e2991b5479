// The test back end of the URL session: records which tasks were started and
// cancelled, and lets a test fire each delegate event by hand (through the
// delegate queue, as the real back end does). Resume data handed out on a
// cancel is whatever the test set. Same threading as the front; the
// records are read on the thread that drives the session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/URLSession.h"

namespace kit {

class RecordingURLSession : public URLSession {
public:
    // The session the next URLSession::create makes is recorded here too;
    // installs itself as the factory until uninstall().
    static void install();
    static void uninstall();
    // The sessions made since install(), oldest first.
    static std::vector<std::shared_ptr<RecordingURLSession>> sessions();

    RecordingURLSession(const URLSessionConfiguration& configuration, URLSessionDelegate* delegate);

    const std::vector<URLTaskPointer>& started() const { return _started; }
    const std::vector<URLTaskPointer>& cancelled() const { return _cancelled; }
    bool stopped() const { return _stopped; }
    // What cancelByProducingResumeData of a started task hands out.
    void setResumeData(std::vector<uint8_t> data) { _resumeData = std::move(data); }

    // Events, delivered through the delegate queue.
    void respond(const URLTaskPointer& task, long status, int64_t expected);
    void receiveData(const URLTaskPointer& task, const std::vector<uint8_t>& data);
    void writeData(const URLTaskPointer& task, int64_t written, int64_t total, int64_t expected);
    void finishDownloading(const URLTaskPointer& task, const std::string& file);
    void complete(const URLTaskPointer& task, const URLError* error);

protected:
    void startTask(const URLTaskPointer& task) override;
    void cancelTask(const URLTaskPointer& task, std::function<void(std::vector<uint8_t>)> handler,
                    bool wantResumeData) override;
    void stop() override { _stopped = true; }

private:
    std::vector<URLTaskPointer> _started;
    std::vector<URLTaskPointer> _cancelled;
    std::vector<uint8_t> _resumeData;
    bool _stopped = false;
};

}  // namespace kit
