// The texture cache: one texture per file however it is named or loaded,
// asynchronous loads delivered across frames on the engine thread, failures,
// alpha companions of ETC images, nine-patch insets, removal and the debug
// dump. Frames are pumped by hand; the loading thread is waited for on a
// condition, never by sleeping.
#include "core/Ref.h"
#include "renderer/TextureCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/TextureTestSupport.h"

using imagefixtures::Bytes;
using mosaic::PixelFormat;
using mosaic::Texture2D;
using mosaic::TextureCache;
using texturetest::LogCapture;

namespace {

// Each test gets its own cache over an empty temporary folder and drives asynchronous loads by
// hand: loadImageAsync or queueAsyncLoad queues a file, pumpUntil waits for a decoded image and
// then runs a scheduler update, and the callbacks arrive inside that update. The pointers a test
// gets from the cache are borrowed, so a test that needs a texture past its removal retains it
// first.
class TextureCacheTest : public texturetest::TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it is asked for again here.
        // The cache then stays null, which is what TearDown goes by.
        if (IsSkipped()) return;
        files = mosaic::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        // The temporary folder becomes the only search path, so "a.png" can resolve to nothing but
        // the file the test wrote.
        files->setSearchPaths({folders.base()});
        cache = new TextureCache();
        scheduler = director->getScheduler();
        // SetUp runs on the same thread that later pumps the frames, so this id stands for the
        // engine thread.
        engineThread = std::this_thread::get_id();
    }
    void TearDown() override {
        // After a skipped SetUp both cache and files are null, and there are no search paths to
        // put back.
        if (cache) {
            cache->stopLoadingThread();
            cache->release();
            files->setSearchPaths(savedSearchPaths);
        }
        // The tests run only scheduler updates, so the pool is emptied by hand. Objects
        // autoreleased in one test would otherwise still count in the live-object and reference
        // checks of a later one.
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        TextureTest::TearDown();
    }

    // A width x height RGBA PNG named name in the search path; returns its
    // full path.
    std::string png(const std::string& name, int width = 4, int height = 4, int seed = 0) {
        // The 4 is the samples per pixel that an RGBA PNG takes; the seed lets files of one size
        // hold different pictures.
        return writeFile(name, texturetest::rgbaPng(width, height, imagefixtures::pattern(width, height, 4, seed)));
    }

    // Runs frames until done() holds, waiting on the loading thread between
    // frames; returns the frames run. Fails after a silent loading thread or
    // more frames than any test needs.
    int pumpUntil(const std::function<bool()>& done) {
        int frames = 0;
        // The condition is tested before the first wait, so a load that was already answered costs
        // no frame and gives 0.
        while (!done()) {
            // At 1000 frames the test short-circuits and does not wait again. The failure is a
            // non-fatal one because fatal assertions need a void function, so callers must still
            // check their result before using it.
            if (frames == 1000 || !cache->waitForDecodedImage(std::chrono::seconds(30))) {
                ADD_FAILURE() << "the loads did not complete";
                break;
            }
            // Finished loads are handed over during this call, which is why done() is looked at
            // again only after it.
            scheduler->update(1.0f / 60.0f);
            ++frames;
        }
        return frames;
    }

    mosaic::FileUtils* files = nullptr;
    std::vector<std::string> savedSearchPaths;
    // The fixture owns one reference. A test that releases the cache itself must put a new one
    // here, since TearDown stops and releases whatever this points to.
    TextureCache* cache = nullptr;
    mosaic::Scheduler* scheduler = nullptr;
    std::thread::id engineThread;
};

// --- Synchronous loading ---

TEST_F(TextureCacheTest, OneFileGivesOneTextureHoweverItIsNamed) {
    const std::string fullPath = png("a.png");
    Texture2D* byName = cache->addImage("a.png");
    ASSERT_NE(byName, nullptr);
    // The bare name and the full path resolve to the same file, and the resolved path is the key,
    // as findKeyOfTexture shows below.
    EXPECT_EQ(cache->addImage(fullPath), byName);
    EXPECT_EQ(cache->addImage("a.png"), byName);
    // Three calls leave the count at 1: addImage adds no reference for its caller.
    EXPECT_EQ(byName->getReferenceCount(), 1u);  // the cache's

    EXPECT_EQ(cache->getTextureForKey("a.png"), byName);
    EXPECT_EQ(cache->getTextureForKey(fullPath), byName);
    EXPECT_EQ(cache->findKeyOfTexture(byName), fullPath);
    // A lookup loads nothing; an unknown name simply gives null.
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);
}

// Four ways to fail: a name not found, a full path not found, a file that breaks off after a valid
// start, and an empty file. Each must log exactly once and leave no entry behind.
TEST_F(TextureCacheTest, MissingAndCorruptFilesGiveNullAndOneLogLine) {
    // The first eight bytes are the real PNG signature, so the file is recognised as a PNG and
    // fails only when its contents are read.
    writeFile("corrupt.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3});
    writeFile("empty.png", Bytes{});
    const std::string names[] = {"missing.png", folders.base() + "missing.png", "corrupt.png", "empty.png"};
    for (const std::string& name : names) {
        // A new capture for each name, because lines() ends the capture and can be called only
        // once.
        LogCapture log;
        EXPECT_EQ(cache->addImage(name), nullptr) << name;
        EXPECT_EQ(log.lines().size(), 1u) << name;
    }
    EXPECT_EQ(cache->describe(), "<TextureCache | Number of textures = 0>");
}

// Files decoded on a worker before any cache existed (as the program does
// while its GL context is made): the first addImage of each takes its image,
// however the path is spelt, and caches it under the path it resolved; a
// decode that failed gives null with its one log line; a prefetch nobody
// asks for stays pending.
TEST_F(TextureCacheTest, PrefetchedImagesAreTakenByTheFirstLoadOfTheirFile) {
    // The sizes differ, 6 x 3 against 2 x 2, so the dimensions show which file's image a texture
    // was made from.
    const std::string aPath = png("a.png", 6, 3, 1);
    png("b.png", 2, 2, 2);
    writeFile("corrupt.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3});
    // The capture starts before the prefetches, since the corrupt file's line may be written by
    // the worker as soon as it is queued.
    LogCapture log;
    // The "./" makes this spelling differ from the path that addImage("a.png") resolves to, yet
    // the prefetched image must still be found.
    TextureCache::prefetchImage(folders.base() + "./a.png");
    TextureCache::prefetchImage(folders.base() + "corrupt.png");
    TextureCache::prefetchImage(folders.base() + "b.png");
    // A prefetch counts until it is taken, whether or not its decode succeeds. Taking a.png and
    // corrupt.png below brings 3 down to 1.
    ASSERT_EQ(TextureCache::pendingPrefetchCount(), 3u);

    Texture2D* a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getPixelsWide(), 6);
    EXPECT_EQ(a->getPixelsHigh(), 3);
    EXPECT_EQ(cache->findKeyOfTexture(a), aPath);
    EXPECT_EQ(cache->addImage(aPath), a);
    EXPECT_EQ(cache->addImage("corrupt.png"), nullptr);
    EXPECT_EQ(TextureCache::pendingPrefetchCount(), 1u) << "b.png was not asked for";
    EXPECT_EQ(log.lines().size(), 1u) << "the corrupt file is reported once, by its decode";

    Texture2D* b = cache->addImage("b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPixelsWide(), 2);
    EXPECT_EQ(TextureCache::pendingPrefetchCount(), 0u);
}

TEST_F(TextureCacheTest, PrefetchesNobodyTookAreFreedWhenDropped) {
    png("a.png", 6, 3, 1);
    // Taken after the file is written and just before the prefetch, so any difference afterwards
    // comes from the prefetch.
    const unsigned int before = mosaic::Ref::getLiveObjectCount();
    TextureCache::prefetchImage(folders.base() + "a.png");
    // The decode may still be running at this point; no image of it may be alive once
    // dropPrefetches has returned.
    TextureCache::dropPrefetches();
    EXPECT_EQ(TextureCache::pendingPrefetchCount(), 0u);
    EXPECT_EQ(mosaic::Ref::getLiveObjectCount(), before) << "the decoded image is released";
}

TEST_F(TextureCacheTest, ImagesMadeInMemoryAreCachedUnderTheirKey) {
    // Four pixels of four bytes, 16 bytes in all.
    const Bytes pixels(2 * 2 * 4, 200);
    mosaic::Image image;
    ASSERT_TRUE(image.loadFromRawRgba(pixels.data(), ssize_t(pixels.size()), 2, 2, 8, true));
    Texture2D* texture = cache->addImageWithKey(&image, "/stats");
    ASSERT_NE(texture, nullptr);
    // With a null image the call is a plain lookup: a known key gives its texture, an unknown one,
    // as below, null and one log line.
    EXPECT_EQ(cache->addImageWithKey(nullptr, "/stats"), texture);
    // The key comes back as it was given, not turned into a path in the search folder.
    EXPECT_EQ(cache->findKeyOfTexture(texture), "/stats");

    LogCapture log;
    EXPECT_EQ(cache->addImageWithKey(nullptr, "other"), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(TextureCacheTest, RemovalByKeyByTextureAndWhenUnused) {
    png("a.png");
    png("b.png");
    png("c.png");
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    Texture2D* c = cache->addImage("c.png");
    ASSERT_TRUE(a && b && c);

    // Removing a key that is not cached changes nothing, so the count stays at 3.
    cache->removeTextureForKey("not-cached.png");
    EXPECT_EQ(cache->describe(), "<TextureCache | Number of textures = 3>");
    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);

    cache->removeTexture(b);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);

    // a.png was removed above, so this loads the file again. The new texture has two references
    // after the retain, the cache's and the test's.
    Texture2D* d = cache->addImage("a.png");
    d->retain();  // in use elsewhere
    // Unused means that only the cache holds a reference: c has one and goes, d has two and stays.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("c.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("a.png"), d);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    // Removing everything gives up the cache's reference only, 2 - 1 = 1; the release below drops
    // the last one.
    EXPECT_EQ(d->getReferenceCount(), 1u);
    d->release();
}

TEST_F(TextureCacheTest, NinePatchFilesCarryTheirCapInsets) {
    // 8 x 6 with black border marks: columns 2..4 on the top row, rows 1..3
    // on the left column.
    Bytes samples(8 * 6 * 4, 0);
    // Sets the alpha byte of pixels in row 0: x = 2 gives byte 2 * 4 + 3 = 11.
    for (int x = 2; x < 5; ++x) samples[x * 4 + 3] = 255;
    // Sets the alpha byte of pixels in column 0, where a row is 8 * 4 = 32 bytes: y = 1 gives byte
    // 35.
    for (int y = 1; y < 4; ++y) samples[y * 8 * 4 + 3] = 255;
    writeFile("panel.9.png", texturetest::rgbaPng(8, 6, samples));
    // The same pixels under a name without ".9": the name decides whether the marks are read, not
    // the marks themselves.
    writeFile("panel.png", texturetest::rgbaPng(8, 6, samples));

    Texture2D* ninePatch = cache->addImage("panel.9.png");
    ASSERT_NE(ninePatch, nullptr);
    ASSERT_TRUE(ninePatch->hasNinePatchInfo());
    // The rectangle uses the file's own pixel positions: the first marked column is 2, the first
    // marked row is 1, and three of each are marked. The one-pixel border is not subtracted.
    EXPECT_TRUE(ninePatch->getSpriteFrameCapInset(nullptr).equals(mosaic::Rect(2, 1, 3, 3)));

    Texture2D* plain = cache->addImage("panel.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasNinePatchInfo());

    // Loaded asynchronously at a content scale of 2: in points.
    cache->removeAllTextures();
    // Halves the expected inset, from (2, 1, 3, 3) to (1, 0.5, 1.5, 1.5). The base TearDown puts
    // the scale back.
    director->setContentScaleFactor(2.0f);
    Texture2D* delivered = nullptr;
    cache->loadImageAsync("panel.9.png", [&](Texture2D* texture) { delivered = texture; });
    pumpUntil([&] { return delivered != nullptr; });
    // pumpUntil only records a failure, so without this check a load that never arrived would be
    // used as a null pointer.
    ASSERT_NE(delivered, nullptr);
    ASSERT_TRUE(delivered->hasNinePatchInfo());
    EXPECT_TRUE(delivered->getSpriteFrameCapInset(nullptr).equals(mosaic::Rect(1, 0.5f, 1.5f, 1.5f)));
}

TEST_F(TextureCacheTest, EtcImagesGetTheirAlphaCompanion) {
    // ETC1 packs 4 x 4 pixels into 8 bytes, so 8 x 8 pixels take 4 blocks, 32 bytes.
    const Bytes blocks = imagefixtures::randomBytes(8 * 4, 11);  // 8 x 8 pixels
    writeFile("hero.pkm", imagefixtures::pkm(8, 8, blocks));
    // The companion is found by its name alone, the image's file name followed by "@alpha".
    // plain.pkm has the same blocks and no such file, so it must get no alpha texture.
    writeFile("hero.pkm@alpha", imagefixtures::pkm(8, 8, imagefixtures::randomBytes(8 * 4, 12)));
    writeFile("plain.pkm", imagefixtures::pkm(8, 8, blocks));

    Texture2D* hero = cache->addImage("hero.pkm");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->getAlphaTexture(), nullptr);
    EXPECT_NE(hero->getAlphaTextureName(), 0u);
    EXPECT_TRUE(hero->hasPremultipliedAlpha());

    Texture2D* plain = cache->addImage("plain.pkm");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getAlphaTexture(), nullptr);

    // Without this the load below would be answered from the cache and never reach the
    // asynchronous path.
    cache->removeAllTextures();
    Texture2D* delivered = nullptr;
    cache->loadImageAsync("hero.pkm", [&](Texture2D* texture) { delivered = texture; });
    pumpUntil([&] { return delivered != nullptr; });
    ASSERT_NE(delivered, nullptr);
    EXPECT_NE(delivered->getAlphaTexture(), nullptr);
    EXPECT_TRUE(delivered->hasPremultipliedAlpha());
}

TEST_F(TextureCacheTest, DebugDumpCountsKilobytes) {
    // 256 * 256 pixels of 4 bytes are 262144 bytes, which is 256 KB or 0.25 MB.
    png("big.png", 256, 256);
    Texture2D* texture = cache->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    // rc=1 is the cache's own reference. The id is chosen by GL, so it is read from the texture
    // instead of written out.
    const std::string expected = "\"" + folders.base() + "big.png\" rc=1 id=" + std::to_string(texture->getName()) +
                                 " 256 x 256 @ 32 bpp => 256 KB\n"
                                 "TextureCache dumpDebugInfo: 1 textures, for 256 KB (0.25 MB)\n";
    EXPECT_EQ(cache->dumpDebugInfo(), expected);
    EXPECT_EQ(cache->describe(), "<TextureCache | Number of textures = 1>");
}

// --- Asynchronous loading ---

TEST_F(TextureCacheTest, SynchronousAndAsynchronousLoadsShareOneTexture) {
    png("a.png");
    png("b.png");
    Texture2D* sync = cache->addImage("a.png");
    ASSERT_NE(sync, nullptr);

    // Cached: answered before the call returns.
    Texture2D* answered = nullptr;
    cache->loadImageAsync("a.png", [&](Texture2D* texture) { answered = texture; });
    EXPECT_EQ(answered, sync);

    // Not cached: answered in a later frame, then found by a synchronous load.
    Texture2D* later = nullptr;
    cache->loadImageAsync("b.png", [&](Texture2D* texture) { later = texture; });
    // An uncached file must not be answered inside the call, even if it decodes at once; delivery
    // waits for a frame.
    EXPECT_EQ(later, nullptr);
    const int frames = pumpUntil([&] { return later != nullptr; });
    EXPECT_GE(frames, 1);
    EXPECT_EQ(cache->addImage("b.png"), later);
}

TEST_F(TextureCacheTest, SeveralLoadsCompleteAcrossFramesOnTheEngineThread) {
    const int count = 12;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("picture" + std::to_string(i) + ".png");
        // The widths run from 16 to 27, no two alike, so the width checked below shows that each
        // callback got its own picture.
        png(names.back(), 16 + i, 8, i);
    }
    std::vector<Texture2D*> delivered(count, nullptr);
    int calls = 0;
    bool offThread = false;
    for (int i = 0; i < count; ++i) {
        // The index is captured by value because the callback runs after the loop has moved on;
        // the rest are locals that outlive the pumping.
        cache->loadImageAsync(names[i], [&, i](Texture2D* texture) {
            delivered[i] = texture;
            ++calls;
            // Accumulates, so a single call on another thread is enough to fail the test.
            offThread |= std::this_thread::get_id() != engineThread;
        });
    }
    EXPECT_EQ(calls, 0);
    // Waits for equality: a callback run too often could push the count past 12, and the pump
    // would then end in its own failure.
    pumpUntil([&] { return calls == count; });
    EXPECT_EQ(calls, count);
    EXPECT_FALSE(offThread);
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(delivered[i], nullptr) << names[i];
        EXPECT_EQ(delivered[i]->getPixelsWide(), 16 + i);
        EXPECT_EQ(cache->getTextureForKey(names[i]), delivered[i]);
    }

    // Nothing outstanding: further frames call nobody.
    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(calls, count);
}

// The three loads are queued before any frame runs, so none of them can be answered from the
// cache; the later ones must still end up with the first one's texture.
TEST_F(TextureCacheTest, RepeatedLoadsOfOneFileDeliverOneTexture) {
    png("same.png");
    std::vector<Texture2D*> delivered;
    for (int i = 0; i < 3; ++i) {
        cache->loadImageAsync("same.png", [&](Texture2D* texture) { delivered.push_back(texture); });
    }
    pumpUntil([&] { return delivered.size() == 3; });
    ASSERT_EQ(delivered.size(), 3u);
    ASSERT_NE(delivered[0], nullptr);
    EXPECT_EQ(delivered[1], delivered[0]);
    EXPECT_EQ(delivered[2], delivered[0]);
    // References waiting in the pool are dropped first, so the count that follows shows only what
    // the cache holds, and duplicates left none behind.
    mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(delivered[0]->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, AsynchronousFailuresDeliverNull) {
    writeFile("corrupt.png", Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    {
        // Missing: answered at once.
        LogCapture log;
        bool called = false;
        // Starts as a non-null value that is only compared, never dereferenced, so a null result
        // proves that the callback wrote it.
        Texture2D* result = reinterpret_cast<Texture2D*>(1);
        cache->loadImageAsync("missing.png", [&](Texture2D* texture) {
            called = true;
            result = texture;
        });
        EXPECT_TRUE(called);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    bool called = false;
    Texture2D* result = reinterpret_cast<Texture2D*>(1);
    // This file exists, so the failure is known only after decoding and arrives in a later frame.
    cache->loadImageAsync("corrupt.png", [&](Texture2D* texture) {
        called = true;
        result = texture;
    });
    // Waits on the flag and not on the result, because null is the expected answer here.
    pumpUntil([&] { return called; });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(cache->getTextureForKey("corrupt.png"), nullptr);
}

TEST_F(TextureCacheTest, DroppedCallbacksAreNotCalledButTheLoadsAreCached) {
    png("a.png");
    png("b.png");
    png("c.png");
    std::vector<std::string> calls;
    // Makes a callback that notes its name: the list is captured by reference, the name by value
    // because the parameter is gone when the callback runs.
    auto record = [&](const char* name) { return [&calls, name](Texture2D*) { calls.push_back(name); }; };
    // The last argument is the key that dropAsyncCallback goes by; two loads may share one.
    cache->queueAsyncLoad("a.png", record("a"), "menu");
    cache->queueAsyncLoad("b.png", record("b"), "game");
    cache->queueAsyncLoad("c.png", record("c"), "menu");
    cache->dropAsyncCallback("menu");
    // No callback will announce c.png, so the cache itself is watched. It was queued last, and the
    // checks below count on a.png and b.png having been finished by then.
    pumpUntil([&] { return cache->getTextureForKey("c.png") != nullptr; });
    EXPECT_EQ(calls, std::vector<std::string>{"b"});
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);

    png("d.png");
    cache->loadImageAsync("d.png", record("d"));
    cache->dropAllAsyncCallbacks();
    pumpUntil([&] { return cache->getTextureForKey("d.png") != nullptr; });
    EXPECT_EQ(calls, std::vector<std::string>{"b"});
}

TEST_F(TextureCacheTest, PixelFormatIsFixedWhenTheLoadIsQueued) {
    png("a.png");
    // The default is changed only around the queueing call and is back at RGBA8888 before the
    // first frame. If the format were read at upload time, the texture would not be RGBA4444.
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    Texture2D* delivered = nullptr;
    cache->loadImageAsync("a.png", [&](Texture2D* texture) { delivered = texture; });
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA8888);
    pumpUntil([&] { return delivered != nullptr; });
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(delivered->getPixelFormat(), PixelFormat::RGBA4444);
}

TEST_F(TextureCacheTest, ReleasedWithLoadsOutstandingCallsNobody) {
    for (int i = 0; i < 6; ++i) png("p" + std::to_string(i) + ".png", 32, 32, i);
    int calls = 0;
    for (int i = 0; i < 6; ++i) {
        // The callback refers to a local of this test, so a late call would write to a variable
        // that no longer exists.
        cache->loadImageAsync("p" + std::to_string(i) + ".png", [&](Texture2D*) { ++calls; });
    }
    cache->release();  // without stopping the thread first
    // Gives TearDown a live cache to stop and release.
    cache = new TextureCache();
    // The scheduler outlives the released cache; this frame must neither reach the old object nor
    // deliver its loads.
    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ(calls, 0);
}

}  // namespace
