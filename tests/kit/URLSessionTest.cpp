// The libcurl URL session against a local HTTP server: data and download
// tasks, progress, HTTP statuses, connection errors, resume data (and its
// refusal when it points elsewhere), cancelling and invalidation. Events are
// delivered through a queue this test drains on its own thread, as the
// engine drains its scheduler.
#include "kit/URLSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/CurlURLSession.h"
#include "support/FileTestSupport.h"
#include "support/LocalHttpServer.h"

namespace {

using testsupport::fileExists;
using testsupport::patterned;
using testsupport::readFile;
using testsupport::LocalHttpServer;
using testsupport::waitUntil;

// Functions queued by the session's worker, run by the test thread.
class DeliveryQueue {
public:
    // The delegate queue handed to the session ends here, so this can run on the worker's thread
    // while the test thread drains. The list is therefore touched only under the mutex.
    void post(std::function<void()> function) {
        std::lock_guard<std::mutex> lock(_mutex);
        _functions.push_back(std::move(function));
    }
    // Takes the whole list under the lock and runs it after the lock is released. A function that
    // posts again would otherwise lock a mutex its own thread already holds; what it posts waits
    // for the next drain.
    void drain() {
        std::vector<std::function<void()>> functions;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            functions.swap(_functions);
        }
        for (auto& function : functions) function();
    }
    // Lets a test see that events have arrived without running them.
    size_t pending() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _functions.size();
    }

private:
    std::mutex _mutex;
    std::vector<std::function<void()>> _functions;
};

// Keeps what the session reported so that a test can check it afterwards. The fields have no lock,
// because the callbacks are expected to run inside drain() on the test's thread, and check() notes
// any that do not. A test with a second transfer assigns a fresh Recorder and has to set thread
// again, since a default thread id equals that of no running thread.
struct Recorder : kit::URLSessionDelegate {
    std::thread::id thread;
    bool wrongThread = false;
    std::string body;
    // Grows in step with expectedTotals, one entry in each for a progress event.
    std::vector<int64_t> totals;
    std::vector<int64_t> expectedTotals;
    std::string downloaded;
    std::string temporaryFile;
    bool completed = false;
    bool failed = false;
    kit::URLError error;
    long status = 0;
    // Stays -1 until a resume event comes, which tells a download restarted from the beginning
    // from one continued at an offset.
    int64_t resumedAt = -1;
    int64_t resumedExpected = -1;
    int events = 0;

    // Comes first in each callback. A wrong thread is only noted here and stays noted, so one
    // stray event among many still fails the test that looks at the flag.
    void check() {
        ++events;
        if (std::this_thread::get_id() != thread) wrongThread = true;
    }
    void didReceiveData(const kit::URLTaskPointer&, const std::vector<uint8_t>& data) override {
        check();
        body.append(data.begin(), data.end());
    }
    void didWriteData(const kit::URLTaskPointer&, int64_t, int64_t total, int64_t expected) override {
        check();
        totals.push_back(total);
        expectedTotals.push_back(expected);
    }
    void didFinishDownloading(const kit::URLTaskPointer&, const std::string& file) override {
        check();
        temporaryFile = file;
        // The file has to be read during the callback: it is a temporary one and is gone once the
        // download has completed.
        downloaded = readFile(file);
    }
    void didComplete(const kit::URLTaskPointer& task, const kit::URLError* e) override {
        check();
        completed = true;
        // Taken before the error is looked at, so the status is recorded for failed tasks as well.
        // A null error means success; any other is copied, so the record does not depend on how
        // long the pointer stays valid.
        status = task->statusCode();
        if (e) {
            failed = true;
            error = *e;
        }
    }
    void didResumeAtOffset(const kit::URLTaskPointer&, int64_t offset, int64_t expected) override {
        check();
        resumedAt = offset;
        resumedExpected = expected;
    }
};

class URLSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder.thread = std::this_thread::get_id();
        // A writable array, because mkdtemp replaces the X characters in place and the result is
        // read back from it.
        char pattern[] = "/tmp/url-session-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = std::string(pattern) + "/";
        session = makeSession();
        ASSERT_NE(session, nullptr);
    }
    // The order matters: invalidate first, then run what is still queued while the recorder
    // exists, then let go of the session, and remove the folder last. The session may be null
    // here, because TearDown also runs after a failed assertion in SetUp.
    void TearDown() override {
        if (session) session->invalidateAndCancel();
        queue.drain();
        session.reset();
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The session gets a pointer to the recorder and a function that captures the fixture, so
    // neither may go away before the session has stopped using them.
    std::shared_ptr<kit::URLSession> makeSession() {
        kit::URLSessionConfiguration configuration;
        configuration.timeoutInSeconds = 10;
        configuration.temporaryDirectory = folder + "partial/";
        configuration.delegateQueue = [this](std::function<void()> f) { queue.post(std::move(f)); };
        return kit::URLSession::create(configuration, &recorder);
    }

    // Events run only when the queue is drained, so the wait must be given the drain as its second
    // function. Without it completed would never become true.
    bool waitForCompletion() {
        return waitUntil([&] { return recorder.completed; }, [&] { queue.drain(); });
    }

    // Starts the task at once, so the route for the path has to be set before this is called.
    kit::URLTaskPointer download(const std::string& path) {
        kit::URLRequest request;
        request.url = server.url(path);
        auto task = session->downloadTask(request);
        task->resume();
        return task;
    }

    LocalHttpServer server;
    DeliveryQueue queue;
    Recorder recorder;
    std::string folder;
    // Declared last and so destroyed first, ahead of the queue and the recorder it reports to.
    std::shared_ptr<kit::URLSession> session;
};

TEST_F(URLSessionTest, DataTaskDeliversTheBodyOnTheDelegateQueue) {
    LocalHttpServer::Route route;
    // More than the 16384 bytes libcurl passes to a write callback by default, so the body is
    // likely to come in several pieces that the recorder has to join in order.
    route.body = patterned(70000);
    server.setRoute("/data", route);
    kit::URLRequest request;
    request.url = server.url("/data");
    auto task = session->dataTask(request);
    EXPECT_EQ(task->state(), kit::URLSessionTask::State::Suspended);
    // A new task is suspended and must stay silent until it is resumed.
    EXPECT_EQ(recorder.events, 0);
    task->resume();
    // The queue has not been drained since the resume, so no completion has been delivered yet.
    EXPECT_EQ(task->state(), kit::URLSessionTask::State::Running);

    ASSERT_TRUE(waitForCompletion());
    EXPECT_FALSE(recorder.failed) << recorder.error.description;
    EXPECT_FALSE(recorder.wrongThread);
    EXPECT_EQ(recorder.body, route.body);
    EXPECT_EQ(recorder.status, 200);
    EXPECT_EQ(task->countOfBytesExpectedToReceive(), 70000);
    EXPECT_EQ(task->state(), kit::URLSessionTask::State::Completed);
}

TEST_F(URLSessionTest, DownloadWritesATemporaryFileWithProgressAndRemovesItAfterwards) {
    LocalHttpServer::Route route;
    route.body = patterned(200000);
    server.setRoute("/file", route);
    download("/file");

    ASSERT_TRUE(waitForCompletion());
    EXPECT_FALSE(recorder.failed) << recorder.error.description;
    EXPECT_EQ(recorder.downloaded, route.body);
    // Compares only the first folder.size() characters, which shows that the temporary file lies
    // below the test's folder.
    EXPECT_EQ(recorder.temporaryFile.compare(0, folder.size(), folder), 0) << recorder.temporaryFile;
    EXPECT_FALSE(fileExists(recorder.temporaryFile));
    // Stops the test here if there was no progress, since back() on an empty vector is undefined.
    ASSERT_FALSE(recorder.totals.empty());
    // Each total counts all bytes so far, not the latest piece, so it must grow strictly from
    // event to event and end at the full 200000.
    for (size_t i = 1; i < recorder.totals.size(); ++i) EXPECT_GT(recorder.totals[i], recorder.totals[i - 1]);
    EXPECT_EQ(recorder.totals.back(), 200000);
    for (int64_t expected : recorder.expectedTotals) EXPECT_EQ(expected, 200000);
}

TEST_F(URLSessionTest, DownloadWithoutALengthReportsAnUnknownTotal) {
    LocalHttpServer::Route route;
    route.body = patterned(5000);
    // Without a length in the response the total cannot be known beforehand, and each progress
    // event has to say so with the constant rather than with a guess.
    route.sendLength = false;
    server.setRoute("/unsized", route);
    download("/unsized");

    ASSERT_TRUE(waitForCompletion());
    EXPECT_FALSE(recorder.failed) << recorder.error.description;
    EXPECT_EQ(recorder.downloaded, route.body);
    for (int64_t expected : recorder.expectedTotals) EXPECT_EQ(expected, kit::kURLTransferSizeUnknown);
}

TEST_F(URLSessionTest, AnHttpErrorStatusIsAResponseNotATransportError) {
    // No route is set for this path, so the server answers 404 with a short body. The body is
    // delivered as a download like any other, and the error stays null.
    download("/missing");
    ASSERT_TRUE(waitForCompletion());
    EXPECT_FALSE(recorder.failed);
    EXPECT_EQ(recorder.status, 404);
    EXPECT_EQ(recorder.downloaded, "not found");
}

TEST_F(URLSessionTest, TransportErrorsComeWithTheirCodes) {
    struct Case {
        std::string url;
        long code;
    };
    // The first address has a port with nothing listening, so the connection itself fails. The
    // other two must fail for their scheme, with a different code.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/x", kit::kURLErrorCannotConnectToHost},
        {"file:///etc/passwd", kit::kURLErrorUnsupportedURL},
        {"ftp://127.0.0.1/x", kit::kURLErrorUnsupportedURL},
    };
    for (const Case& c : cases) {
        // All cases share one recorder. If completed stayed true from the case before, the next
        // wait would return at once and check old results.
        recorder = Recorder();
        recorder.thread = std::this_thread::get_id();
        kit::URLRequest request;
        request.url = c.url;
        session->downloadTask(request)->resume();
        ASSERT_TRUE(waitForCompletion()) << c.url;
        EXPECT_TRUE(recorder.failed) << c.url;
        EXPECT_EQ(recorder.error.code, c.code) << c.url << ": " << recorder.error.description;
        EXPECT_TRUE(recorder.downloaded.empty());
    }
}

TEST_F(URLSessionTest, ResumeDataContinuesAnInterruptedDownloadWithARangeRequest) {
    LocalHttpServer::Route route;
    route.body = patterned(50000);
    route.etag = "\"v1\"";
    // The server sends 12000 of the 50000 bytes and then holds the rest back, which makes the
    // offset at the time of cancelling a known number.
    route.stallAfter = 12000;
    server.setRoute("/big", route);
    auto task = download("/big");
    // Cancelling before all 12000 bytes have been reported could leave a smaller offset in the
    // resume data.
    ASSERT_TRUE(waitUntil([&] { return !recorder.totals.empty() && recorder.totals.back() == 12000; },
                          [&] { queue.drain(); }));

    // The handler is not assumed to run on the test thread, so the data and the flag are guarded.
    // The flag, not the data, says that the handler ran, since the data might be empty.
    std::mutex mutex;
    std::vector<uint8_t> resumeData;
    bool handed = false;
    task->cancelByProducingResumeData([&](std::vector<uint8_t> data) {
        std::lock_guard<std::mutex> lock(mutex);
        resumeData = std::move(data);
        handed = true;
    });
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(recorder.error.code, kit::kURLErrorCancelled);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return handed;
    }));
    // The resume data is opened up to see that it names the exact offset, the ETag with its
    // quotes, and a partial file that outlived the cancelled task.
    kit::URLResumeData decoded;
    ASSERT_TRUE(kit::URLResumeData::decode(resumeData, &decoded));
    EXPECT_EQ(decoded.offset, 12000);
    EXPECT_EQ(decoded.validator, "\"v1\"");
    EXPECT_TRUE(fileExists(decoded.partialFile));

    // Ends the stall, so that the second request can be answered to its end.
    server.release("/big");
    recorder = Recorder();
    recorder.thread = std::this_thread::get_id();
    auto resumed = session->downloadTaskWithResumeData(resumeData);
    ASSERT_NE(resumed, nullptr);
    resumed->resume();
    ASSERT_TRUE(waitForCompletion());
    EXPECT_FALSE(recorder.failed) << recorder.error.description;
    EXPECT_EQ(recorder.resumedAt, 12000);
    // The expected size is that of the whole file: 12000 bytes already on disk and 38000 still to
    // come. The totals checked below count the same way and end at 50000, not at 38000.
    EXPECT_EQ(recorder.resumedExpected, 50000);
    EXPECT_EQ(recorder.downloaded, route.body);
    EXPECT_EQ(recorder.totals.back(), 50000);
    EXPECT_EQ(resumed->countOfBytesExpectedToReceive(), 50000);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The range starts at the first byte not yet held, since offsets count from 0. If-Range
    // carries the old ETag, so the server sends only the rest if the file is unchanged and the
    // whole file otherwise.
    EXPECT_EQ(requests[1].range, "bytes=12000-");
    EXPECT_EQ(requests[1].ifRange, "\"v1\"");
    EXPECT_FALSE(fileExists(decoded.partialFile));
}

TEST_F(URLSessionTest, AChangedFileIsDownloadedWholeInsteadOfResumed) {
    LocalHttpServer::Route route;
    route.body = patterned(30000);
    route.etag = "\"old\"";
    route.stallAfter = 1000;
    server.setRoute("/changing", route);
    auto task = download("/changing");
    ASSERT_TRUE(waitUntil([&] { return !recorder.totals.empty() && recorder.totals.back() == 1000; },
                          [&] { queue.drain(); }));
    std::vector<uint8_t> resumeData;
    task->cancelByProducingResumeData([&](std::vector<uint8_t> data) { resumeData = std::move(data); });
    ASSERT_TRUE(waitForCompletion());

    // Content, length and ETag all change between the two requests. The old ETag no longer
    // matches, so the answer is the whole new file, and the 1000 bytes kept from the old one must
    // not end up in front of it.
    route.body = std::string(20000, 'z');
    route.etag = "\"new\"";
    // Larger than the body can be, so this answer does not stall.
    route.stallAfter = SIZE_MAX;
    server.setRoute("/changing", route);
    recorder = Recorder();
    recorder.thread = std::this_thread::get_id();
    auto again = session->downloadTaskWithResumeData(resumeData);
    ASSERT_NE(again, nullptr);
    again->resume();
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(recorder.resumedAt, -1);
    EXPECT_EQ(recorder.downloaded, route.body);
}

TEST_F(URLSessionTest, ResumeDataThatPointsOutsideTheTemporaryFolderIsRefused) {
    // A ten-byte partial file made by hand in the right place, so that the offset can be tested at
    // its limit.
    const std::string partial = session->temporaryDirectory() + "download-mine";
    { std::ofstream(partial) << "0123456789"; }
    // Builds well-formed resume data, so that a refusal comes from the value under test and not
    // from the encoding.
    auto resume = [&](const std::string& file, int64_t offset, const std::string& validator = "") {
        kit::URLResumeData data;
        data.url = server.url("/x");
        data.partialFile = file;
        data.offset = offset;
        data.validator = validator;
        return data.encode();
    };
    // The counterpart to the refusals: an offset of 10 in a file of 10 bytes is just allowed,
    // while 11 below is not.
    EXPECT_NE(session->downloadTaskWithResumeData(resume(partial, 10)), nullptr);

    // The first two entries are not resume data at all. The others decode but name a file
    // elsewhere, climb out with dots, go into a subfolder, name the folder itself, or carry an
    // offset or validator that must not be used.
    const std::vector<std::vector<uint8_t>> refused = {
        {},
        {'g', 'a', 'r', 'b', 'a', 'g', 'e'},
        resume("/etc/passwd", 0),
        resume(session->temporaryDirectory() + "../escape", 0),
        resume(session->temporaryDirectory() + "sub/file", 0),
        resume(session->temporaryDirectory(), 0),
        resume(partial, 11),                        // more than the file holds
        resume(partial, 0, "\"v\"\r\nX-Injected: 1"),  // would end up in a request header
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(session->downloadTaskWithResumeData(refused[i]), nullptr) << "case " << i;
    }
}

TEST_F(URLSessionTest, CancellingASuspendedTaskCompletesItWithoutARequest) {
    kit::URLRequest request;
    request.url = server.url("/never");
    auto task = session->dataTask(request);
    task->cancel();
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(recorder.error.code, kit::kURLErrorCancelled);
    // Resuming a task that has already completed must change nothing, neither its state nor the
    // server's empty list of requests.
    task->resume();
    EXPECT_EQ(task->state(), kit::URLSessionTask::State::Completed);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(URLSessionTest, InvalidatingDropsQueuedEventsAndRemovesTemporaryFiles) {
    LocalHttpServer::Route route;
    route.body = patterned(4000);
    server.setRoute("/quick", route);
    download("/quick");
    // Let the transfer finish without running its events.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1 && server.openConnections() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return queue.pending() > 0; }));
    // The queued functions cannot be taken back from the queue, so they still run in the drain
    // below. None of them may reach the delegate any more, which the count of 0 events shows.
    session->invalidateAndCancel();
    // An invalidated session gives out null instead of a new task.
    EXPECT_EQ(session->downloadTask(kit::URLRequest{server.url("/quick"), 0}), nullptr);
    queue.drain();
    EXPECT_EQ(recorder.events, 0);
    // Whatever the worker had written is gone once the queue ran.
    std::string command = "test -z \"$(ls -A '" + session->temporaryDirectory() + "')\"";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
