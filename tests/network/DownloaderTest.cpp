// The downloader against a local HTTP server, with its events delivered on
// the engine thread by pumping the director's scheduler: data and file tasks,
// progress, HTTP and connection errors, stalled transfers, the task limit,
// resume data left at destruction and used by a later task, storage paths
// that would leave their folder, and a failed move that keeps the old file
// (recording session).
#include "network/Downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "kit/RecordingURLSession.h"
#include "kit/TemporaryFolders.h"
#include "network/DownloadTaskWrapper.h"
#include "network/DownloaderApple.h"
#include "network/DownloaderAppleImpl.h"
#include "support/DirectorTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/LocalHttpServer.h"

namespace mosaic {
namespace network {
namespace {

using testsupport::fileExists;
using testsupport::patterned;
using testsupport::readFile;
using testsupport::writeFile;
using testsupport::LocalHttpServer;
using testsupport::waitUntil;

// What the downloader's callbacks saw, kept apart from the downloader so it
// can be checked after the downloader is gone.
struct Outcome {
    int succeeded = 0;
    int failed = 0;
    // Holds the body of the latest data task only; file tasks leave it empty, so their tests read
    // the file instead.
    std::string data;
    // The two codes and the message are overwritten by each failure, so after several failures
    // they describe the last one.
    int errorCode = 0;
    int internalCode = 0;
    std::string message;
    // One entry per progress call, holding the running total and not the size of that step; the
    // matching entry in expected is the full length announced for it.
    std::vector<int64_t> totals;
    std::vector<int64_t> expected;
    // Successes and failures share this list, in the order their callbacks ran.
    std::vector<std::string> finishedIds;
    // Starts true and can only be cleared, so one callback on the wrong thread stays visible. It
    // also stays true when no callback ran at all.
    bool onEngineThread = true;
};

// Gives each test its own temporary folders, a local server and a place for results. The test's
// thread plays the engine thread: callbacks are delivered while pump() runs, so a test that waits
// without pumping sees no events.
class DownloaderTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // Taken before the temporary folders are installed, since TearDown puts this one back.
        previousFolders = kit::currentFolders();
        folders = std::make_shared<kit::TemporaryFolders>();
        kit::installFolders(folders);
        // Ends in a slash because the tests append file names to it directly.
        folder = folders->base() + "out/";
        ASSERT_TRUE(kit::makeFolders(folder));
    }
    void TearDown() override {
        // The downloader goes first, then one pump lets events still queued run out while the
        // outcome and the temporary folders exist. Only then are the former folders restored.
        downloader.reset();
        pump();
        kit::installFolders(previousFolders);
        folders.reset();
        DirectorTest::TearDown();
    }

    // Builds a downloader whose callbacks write into the fixture's outcome. They hold a pointer to
    // that member and not to the downloader, so results outlive it, and a test may assign a fresh
    // Outcome() between steps without breaking the pointer.
    std::unique_ptr<Downloader> makeDownloader(const DownloaderHints& hints = DownloaderHints()) {
        auto made = std::make_unique<Downloader>(hints);
        Outcome* seen = &outcome;
        // The thread that makes the downloader counts as the engine thread, so this has to be
        // called from the thread that pumps.
        const std::thread::id engine = std::this_thread::get_id();
        auto check = [seen, engine] {
            if (std::this_thread::get_id() != engine) seen->onEngineThread = false;
        };
        made->dataTaskSucceeded = [seen, check](const DownloadTask& task, std::vector<unsigned char>& data) {
            check();
            ++seen->succeeded;
            seen->data.assign(data.begin(), data.end());
            seen->finishedIds.push_back(task.identifier);
        };
        made->fileTaskSucceeded = [seen, check](const DownloadTask& task) {
            check();
            ++seen->succeeded;
            seen->finishedIds.push_back(task.identifier);
        };
        // The bytes of the single step are ignored; the tests check the running total and the
        // expected length.
        made->taskProgressed = [seen, check](const DownloadTask&, int64_t, int64_t total, int64_t expected) {
            check();
            seen->totals.push_back(total);
            seen->expected.push_back(expected);
        };
        made->taskFailed = [seen, check](const DownloadTask& task, int code, int internal, const std::string& message) {
            check();
            ++seen->failed;
            seen->errorCode = code;
            seen->internalCode = internal;
            seen->message = message;
            seen->finishedIds.push_back(task.identifier);
        };
        return made;
    }

    // One scheduler tick of a 60th of a second, which delivers the events queued for this thread.
    void pump() { director->getScheduler()->update(1.0f / 60.0f); }
    // Counts successes and failures together, so an unexpected failure ends the wait at once and
    // shows in the checks that follow. The count runs since outcome was last reset: a test that
    // has seen one end waits for 2 to see the next.
    bool waitForEnds(int count) {
        return waitUntil([&] { return outcome.succeeded + outcome.failed >= count; }, [&] { pump(); });
    }
    // Reaches the platform implementation for its task counts. The casts are unchecked, so it
    // needs a live downloader whose implementation is a DownloaderApple.
    DownloaderAppleImpl* impl() { return static_cast<DownloaderApple*>(downloader->getImpl())->getImpl(); }

    LocalHttpServer server;
    std::shared_ptr<const kit::Folders> previousFolders;
    std::shared_ptr<kit::TemporaryFolders> folders;
    std::string folder;
    Outcome outcome;
    std::unique_ptr<Downloader> downloader;
};

TEST_F(DownloaderTest, DataTaskSucceedsWithTheBodyAndProgress) {
    LocalHttpServer::Route route;
    route.body = patterned(60000);
    server.setRoute("/data", route);
    downloader = makeDownloader();
    downloader->createDownloadDataTask(server.url("/data"), "d1");

    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.failed, 0) << outcome.message;
    EXPECT_EQ(outcome.data, route.body);
    EXPECT_TRUE(outcome.onEngineThread);
    ASSERT_FALSE(outcome.totals.empty());
    // The body may arrive in any number of steps, so only the last total is fixed, while the
    // expected length has to be 60000 in each of them.
    EXPECT_EQ(outcome.totals.back(), 60000);
    for (int64_t expected : outcome.expected) EXPECT_EQ(expected, 60000);
}

TEST_F(DownloaderTest, FileTaskPutsTheFileInPlaceWithProgress) {
    LocalHttpServer::Route route;
    route.body = patterned(150000);
    server.setRoute("/file", route);
    downloader = makeDownloader();
    const std::string path = folder + "song.bin";
    // An older file is already in place, so success means replacing it and not just creating one.
    writeFile(path, "old contents");
    auto task = downloader->createDownloadFileTask(server.url("/file"), path, "f1");
    EXPECT_EQ(task->storagePath, path);

    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.failed, 0) << outcome.message;
    EXPECT_EQ(readFile(path), route.body);
    // This name beside the target is where resume data is kept; nothing of it may remain after a
    // success.
    EXPECT_FALSE(fileExists(path + ".tmp"));
    ASSERT_FALSE(outcome.totals.empty());
    EXPECT_EQ(outcome.totals.back(), 150000);
    EXPECT_EQ(outcome.finishedIds, std::vector<std::string>{"f1"});
}

TEST_F(DownloaderTest, RelativeStoragePathsLandInDocuments) {
    LocalHttpServer::Route route;
    route.body = "inside documents";
    server.setRoute("/doc", route);
    downloader = makeDownloader();
    downloader->createDownloadFileTask(server.url("/doc"), "note.txt");
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.failed, 0) << outcome.message;
    EXPECT_EQ(readFile(folders->documents() + "note.txt"), route.body);
}

TEST_F(DownloaderTest, FileWithoutAKnownLengthReportsNoProgress) {
    LocalHttpServer::Route route;
    route.body = patterned(3000);
    // Without an announced length there is no total to measure against: the task still succeeds,
    // but totals stays empty.
    route.sendLength = false;
    server.setRoute("/unsized", route);
    downloader = makeDownloader();
    downloader->createDownloadFileTask(server.url("/unsized"), folder + "unsized.bin");
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.succeeded, 1) << outcome.message;
    EXPECT_TRUE(outcome.totals.empty());
    EXPECT_EQ(readFile(folder + "unsized.bin"), route.body);
}

TEST_F(DownloaderTest, HttpErrorStatusFailsDataAndFileTasksAlike) {
    downloader = makeDownloader();
    struct Case {
        bool file;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        // Without this reset the file case would find the data case's failure already counted, and
        // waitForEnds(1) would return before its own task had ended.
        outcome = Outcome();
        const std::string path = folder + "missing.bin";
        if (c.file) {
            // No route is set for this address, which is what makes the server answer 404.
            downloader->createDownloadFileTask(server.url("/missing"), path);
        } else {
            downloader->createDownloadDataTask(server.url("/missing"));
        }
        ASSERT_TRUE(waitForEnds(1));
        EXPECT_EQ(outcome.succeeded, 0) << "file task: " << c.file;
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(outcome.errorCode, DownloadTask::DownloadInternalError);
        // The transfer itself worked, so there is no platform error to pass on; the status appears
        // only in the message.
        EXPECT_EQ(outcome.internalCode, 0);
        EXPECT_EQ(outcome.message,
                  "Downloader: Failed to download " + server.url("/missing") + " with status code (404)");
        EXPECT_FALSE(fileExists(path));
    }
}

TEST_F(DownloaderTest, ConnectionErrorsAreInternalErrorsWithThePlatformCode) {
    downloader = makeDownloader();
    downloader->createDownloadDataTask("http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/x");
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.errorCode, DownloadTask::DownloadInternalError);
    EXPECT_EQ(outcome.internalCode, kit::kURLErrorCannotConnectToHost);
    EXPECT_FALSE(outcome.message.empty());
}

TEST_F(DownloaderTest, AStalledTransferFailsWithinTheTimeout) {
    // One server answers a few bytes and stalls, the other never answers.
    LocalHttpServer::Route trickle;
    trickle.body = patterned(4000);
    // Sends 5 of the 4000 bytes and then stops, so the timeout has to catch a transfer that has
    // already begun.
    trickle.stallAfter = 5;
    server.setRoute("/trickle", trickle);
    LocalHttpServer::Route silent;
    silent.body = "never sent";
    silent.hold = true;
    server.setRoute("/silent", silent);
    DownloaderHints hints;
    hints.timeoutInSeconds = 1;
    downloader = makeDownloader(hints);

    // Taken before the tasks are created, so the measured time covers the whole timeout.
    const auto start = std::chrono::steady_clock::now();
    downloader->createDownloadDataTask(server.url("/trickle"), "trickle");
    downloader->createDownloadFileTask(server.url("/silent"), folder + "silent.bin", "silent");
    // The timeout and some slack for a loaded machine, well short of the
    // several timeouts a low-speed limit takes once bytes have come.
    ASSERT_TRUE(waitUntil([&] { return outcome.failed >= 2; }, [&] { pump(); },
                          std::chrono::milliseconds(1700)))
        << "failed " << outcome.failed;
    // The lower bound shows that the tasks waited for the 1 s timeout and did not fail for some
    // quicker reason; 50 ms are allowed for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
    EXPECT_EQ(outcome.succeeded, 0);
    EXPECT_EQ(outcome.errorCode, DownloadTask::DownloadInternalError);
    EXPECT_EQ(outcome.internalCode, kit::kURLErrorTimedOut) << outcome.message;
    server.release("/trickle");
    server.release("/silent");
}

TEST_F(DownloaderTest, NoMoreThanTheLimitRunAtOnce) {
    // Each answer is held until its path is released, so a started task keeps its place under the
    // limit for as long as the test wants.
    for (const char* path : {"/a", "/b", "/c", "/d"}) {
        LocalHttpServer::Route route;
        route.body = path;
        route.hold = true;
        server.setRoute(path, route);
    }
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 2;
    downloader = makeDownloader(hints);
    downloader->createDownloadDataTask(server.url("/a"), "a");
    downloader->createDownloadDataTask(server.url("/b"), "b");
    downloader->createDownloadDataTask(server.url("/c"), "c");
    // Checked before any pump: the limit is applied inside the create call, which starts a and b
    // and queues c.
    EXPECT_EQ(impl()->runningTaskCount(), 2u);
    EXPECT_EQ(impl()->waitingTaskCount(), 1u);
    // Started tasks reach the server a little later, so their requests are waited for; c must not
    // be among them.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }, [&] { pump(); }));

    server.release("/a");
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.finishedIds, std::vector<std::string>{"a"});
    // The end of a has already moved c from waiting to running by the time the wait returns.
    EXPECT_EQ(impl()->waitingTaskCount(), 0u);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 3; }, [&] { pump(); }));
    // Only the third request is checked by path, since a and b run side by side and may arrive in
    // either order.
    EXPECT_EQ(server.requests()[2].path, "/c");

    // b and c still run: a fourth task waits for one of them.
    downloader->createDownloadDataTask(server.url("/d"), "d");
    EXPECT_EQ(impl()->runningTaskCount(), 2u);
    EXPECT_EQ(impl()->waitingTaskCount(), 1u);

    // The task for /d may not have sent its request yet, so a release also has to hold for a
    // request that comes later.
    for (const char* path : {"/b", "/c", "/d"}) server.release(path);
    ASSERT_TRUE(waitForEnds(4));
    EXPECT_EQ(outcome.failed, 0) << outcome.message;
    // The server's own peak over the whole test confirms the limit from outside the downloader's
    // counters.
    EXPECT_LE(server.maxOpenConnections(), 2);
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(DownloaderTest, DestroyingLeavesResumeDataThatALaterTaskResumesFrom) {
    LocalHttpServer::Route route;
    route.body = patterned(40000);
    // An entity tag lets a client ask for the rest of a body on condition that it is still the
    // same one.
    route.etag = "\"e1\"";
    // Stops after 9000 of 40000 bytes, so the downloader is destroyed at a known offset.
    route.stallAfter = 9000;
    server.setRoute("/big", route);
    const std::string path = folder + "big.bin";

    downloader = makeDownloader();
    downloader->createDownloadFileTask(server.url("/big"), path);
    // Waits until all 9000 bytes are counted; destroying earlier would leave a smaller offset and
    // a different range below.
    ASSERT_TRUE(waitUntil([&] { return !outcome.totals.empty() && outcome.totals.back() == 9000; }, [&] { pump(); }));
    downloader.reset();
    pump();
    EXPECT_TRUE(fileExists(path + ".tmp"));
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(outcome.succeeded + outcome.failed, 0);  // no callback after destruction

    server.release("/big");
    // Clears the first attempt's totals, so the last total checked below comes from the resumed
    // task.
    outcome = Outcome();
    downloader = makeDownloader();
    downloader->createDownloadFileTask(server.url("/big"), path);
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.succeeded, 1) << outcome.message;
    EXPECT_EQ(readFile(path), route.body);
    EXPECT_FALSE(fileExists(path + ".tmp"));
    ASSERT_EQ(server.requests().size(), 2u);
    // Bytes 0 to 8999 were kept, so the request starts at byte 9000 and fetches the remaining
    // 31000. The final total is still 40000 because it includes the kept part.
    EXPECT_EQ(server.requests()[1].range, "bytes=9000-");
    EXPECT_EQ(outcome.totals.back(), 40000);
}

TEST_F(DownloaderTest, ResumeDataOfAnotherAddressIsNotUsed) {
    LocalHttpServer::Route route;
    route.body = patterned(5000);
    server.setRoute("/real", route);
    const std::string path = folder + "real.bin";
    kit::URLResumeData foreign;
    // The resume data is well formed and lies where the downloader looks for it; only its address
    // differs from the one requested. Had it been used, the request would carry a range starting
    // at 1 and the result would begin with a byte of another file.
    foreign.url = server.url("/other");
    foreign.partialFile = "/etc/hostname";
    foreign.offset = 1;
    const std::vector<uint8_t> bytes = foreign.encode();
    writeFile(path + ".tmp", std::string(bytes.begin(), bytes.end()));

    downloader = makeDownloader();
    downloader->createDownloadFileTask(server.url("/real"), path);
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.succeeded, 1) << outcome.message;
    EXPECT_EQ(readFile(path), route.body);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].range.empty());
    // Resume data that was turned down is removed as well, not left for the next task.
    EXPECT_FALSE(fileExists(path + ".tmp"));
}

TEST_F(DownloaderTest, StoragePathsThatLeaveTheirFolderAreRefused) {
    downloader = makeDownloader();
    // In order: a climb out of the documents folder, a climb hidden behind a step down (one level
    // in, two out), an absolute path with a climb, a URL in place of a path, and a folder without
    // a file name.
    const std::vector<std::string> paths = {"../escape.bin", "a/../../escape.bin", folder + "../escape.bin",
                                            "file://" + folder + "x.bin", folder};
    for (const std::string& path : paths) {
        outcome = Outcome();
        downloader->createDownloadFileTask(server.url("/x"), path);
        ASSERT_TRUE(waitForEnds(1)) << path;
        EXPECT_EQ(outcome.errorCode, DownloadTask::DownloadFileOperationFailed) << path;
    }
    // A refusal comes before any transfer: the server has seen no request for these five paths.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fileExists(folders->base() + "escape.bin"));

    DownloaderHints hints;
    // Here the storage path is fine and the suffix is what escapes: appended to out/x.bin it gives
    // out/x.bin/../../escape, which resolves to a file beside out/ and not in it.
    hints.tempFileNameSuffix = "/../../escape";
    downloader = makeDownloader(hints);
    outcome = Outcome();
    downloader->createDownloadFileTask(server.url("/x"), folder + "x.bin");
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.errorCode, DownloadTask::DownloadFileOperationFailed);
}

TEST_F(DownloaderTest, NoCallbackRunsAfterTheDownloaderIsGone) {
    LocalHttpServer::Route route;
    route.body = "quick";
    server.setRoute("/quick", route);
    downloader = makeDownloader();
    downloader->createDownloadDataTask(server.url("/quick"));
    // This one is refused without a request, so it adds a failure event to the queue while the
    // server still counts a single request.
    downloader->createDownloadFileTask(server.url("/quick"), "../refused");
    // Let the transfer end so its events wait in the scheduler's queue.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1 && server.openConnections() == 0; }));
    downloader.reset();
    pump();
    // A second tick also runs whatever the first one may have put off to the next.
    pump();
    EXPECT_EQ(outcome.succeeded + outcome.failed, 0);
    EXPECT_TRUE(outcome.totals.empty());
}

// --- With the recording session: what the network cannot easily produce ---

class RecordedDownloaderTest : public DownloaderTest {
protected:
    void SetUp() override {
        DownloaderTest::SetUp();
        // Installed before a test makes its downloader, so that the downloader's session is a
        // recording one that the test drives by hand.
        kit::RecordingURLSession::install();
    }
    void TearDown() override {
        // The downloader is destroyed while its recording session is still installed; the base
        // TearDown then finds the pointer already empty.
        downloader.reset();
        kit::RecordingURLSession::uninstall();
        DownloaderTest::TearDown();
    }
    // The most recently created session, so a downloader has to exist before this is called:
    // back() needs a list that is not empty.
    kit::RecordingURLSession* session() { return kit::RecordingURLSession::sessions().back().get(); }
};

TEST_F(RecordedDownloaderTest, AFailedMoveKeepsTheOldFile) {
    downloader = makeDownloader();
    const std::string path = folder + "kept.bin";
    writeFile(path, "old contents");
    downloader->createDownloadFileTask("http://example.invalid/x", path);
    ASSERT_EQ(session()->started().size(), 1u);
    const kit::URLTaskPointer task = session()->started()[0];

    session()->respond(task, 200, 10);
    // Names a file that does not exist, so moving it into place must fail although the transfer
    // went well.
    session()->finishDownloading(task, folder + "vanished-temporary-file");
    // A null error ends the task as a success, which leaves the move as the only cause of the
    // failure.
    session()->complete(task, nullptr);
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(outcome.errorCode, DownloadTask::DownloadFileOperationFailed);
    // A failed file operation passes on a code of its own, unlike an HTTP error status, which
    // reports 0.
    EXPECT_NE(outcome.internalCode, 0);
    EXPECT_EQ(readFile(path), "old contents");
}

TEST_F(RecordedDownloaderTest, QueuedTasksStartInOrderAsRunningOnesEnd) {
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 2;
    hints.timeoutInSeconds = 0;
    downloader = makeDownloader(hints);
    // All four share one address, so only the identifiers tell them apart. Two start at once and
    // two wait.
    for (const char* id : {"1", "2", "3", "4"}) downloader->createDownloadDataTask("http://example.invalid/x", id);
    ASSERT_EQ(session()->started().size(), 2u);
    // A timeout of 0 goes into the request unchanged and is not replaced by a default.
    EXPECT_EQ(session()->started()[0]->originalRequest().timeoutInSeconds, 0u);

    const kit::URLTaskPointer first = session()->started()[0];
    session()->respond(first, 200, 0);
    session()->complete(first, nullptr);
    ASSERT_TRUE(waitForEnds(1));
    // The list keeps ended tasks, so its size counts all starts so far: one end starts exactly one
    // more, 2 to 3 here and 3 to 4 below.
    ASSERT_EQ(session()->started().size(), 3u);

    const kit::URLTaskPointer second = session()->started()[1];
    session()->respond(second, 200, 0);
    session()->complete(second, nullptr);
    ASSERT_TRUE(waitForEnds(2));
    ASSERT_EQ(session()->started().size(), 4u);
    EXPECT_EQ(outcome.finishedIds, (std::vector<std::string>{"1", "2"}));
}

// Works on the wrapper alone, without a downloader: received pieces are queued as they came and
// handed over whole, as many as fit the buffer.
TEST_F(RecordedDownloaderTest, DataIsHandedOverInWholeChunks) {
    DownloadTaskWrapper wrapper;
    wrapper.init(std::make_shared<DownloadTask>());
    wrapper.addData({1, 2, 3, 4});
    wrapper.addData({5, 6, 7, 8, 9, 10});
    EXPECT_EQ(wrapper.bytesReceived(), 10);
    unsigned char buffer[10] = {};
    // With room for 8, the first piece of 4 fits; the next has 6 bytes and only 4 places are left,
    // so it is kept whole for the next call and not split.
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 8), 4);
    EXPECT_EQ(buffer[3], 4);
    // This count is what still waits to be handed over, 10 - 4 = 6, while the total below keeps
    // all 10.
    EXPECT_EQ(wrapper.bytesReceived(), 6);
    EXPECT_EQ(wrapper.totalBytesReceived(), 10);
    // The second call writes from the start of the buffer again, so the last byte, 10, lands at
    // index 5.
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 10), 6);
    EXPECT_EQ(buffer[5], 10);

    DownloadTaskWrapper both;
    both.init(std::make_shared<DownloadTask>());
    both.addData({1, 2, 3, 4});
    both.addData({5, 6, 7, 8, 9, 10});
    // Room for 10 takes both pieces in one call, 4 + 6, and nothing is left waiting.
    EXPECT_EQ(both.transferDataToBuffer(buffer, 10), 10);
    EXPECT_EQ(both.bytesReceived(), 0);
}

}  // namespace
}  // namespace network
}  // namespace mosaic
