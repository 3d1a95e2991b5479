// UserDefault: every kind of value, conversions between kinds, defaults,
// moving the old XML file's values in without ever losing one or letting one
// come back over a newer value (also where the old file cannot be rewritten),
// damaged and failing stores, saving a second after a change on a worker, the
// word that saves fail for want of room, and a writer killed in the middle
// of saving.
#include <dirent.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/BackgroundTaskPool.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Scheduler.h"

#include "kit/FileDefaultsStore.h"
#include "kit/Folders.h"
#include "kit/MemoryDefaultsStore.h"
#include "kit/TemporaryFolders.h"
#include "platform/FileUtils.h"
#include "platform/PropertyList.h"
#include "platform/UserDefault.h"
#include "support/DirectorTestSupport.h"
#include "support/FileTestSupport.h"

using mosaic::Data;
using mosaic::PropertyList;
using mosaic::UserDefault;

namespace {

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::waitForFileWorker;

Data dataOf(const std::string& bytes) {
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return data;
}

std::string bytesOf(const Data& data) {
    return data.getBytes() ? std::string(reinterpret_cast<char*>(data.getBytes()),
                                         static_cast<size_t>(data.getSize()))
                           : std::string();
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folders->base().empty());
        UserDefault::destroyInstance();
        mosaic::FileUtils::destroyInstance();
        kit::installFolders(folders);
        kit::installDefaultsStore(store);
    }

    void TearDown() override {
        UserDefault::destroyInstance();
        mosaic::FileUtils::destroyInstance();
        kit::installDefaultsStore(nullptr);
        kit::installFolders(nullptr);
    }

    UserDefault* defaults() { return UserDefault::getInstance(); }

    UserDefault* reopen() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    std::string legacyPath() const { return folders->caches() + "UserDefault.xml"; }

    void writeLegacy(const std::string& entries) {
        std::ofstream(legacyPath(), std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" << entries
            << "</userDefaultRoot>\n";
    }

    // What the store holds on "disk" for a key; null when nothing.
    std::unique_ptr<PropertyList> saved(const std::string& key) {
        PropertyList root;
        if (!store->hasBytes || !PropertyList::parse(store->bytes.data(), store->bytes.size(), root)) {
            return nullptr;
        }
        const auto found = root.getDictionary().find(key);
        return found == root.getDictionary().end() ? nullptr
                                                   : std::make_unique<PropertyList>(found->second);
    }

    std::shared_ptr<kit::TemporaryFolders> folders = std::make_shared<kit::TemporaryFolders>();
    std::shared_ptr<kit::MemoryDefaultsStore> store = std::make_shared<kit::MemoryDefaultsStore>();
};

// --- Values ---

TEST_F(UserDefaultTest, EveryKindReadsBackAtOnceAndAfterReopening) {
    const std::string bytes("\0raw\xff", 5);
    UserDefault* d = defaults();
    d->setBoolForKey("sound", true);
    d->setIntegerForKey("coins", -120);
    d->setFloatForKey("volume", 0.75f);
    d->setDoubleForKey("ratio", 0.1);
    d->setStringForKey("account", "\xc3\xa9l\xc3\xa8ve");
    d->setDataForKey("blob", dataOf(bytes));
    d->setStringForKey("empty", "");
    EXPECT_EQ(store->saveCount, 0) << "setters do not save";

    const auto check = [&bytes](UserDefault* current) {
        EXPECT_TRUE(current->getBoolForKey("sound", false));
        EXPECT_EQ(current->getIntegerForKey("coins", 0), -120);
        EXPECT_EQ(current->getFloatForKey("volume", 0.0f), 0.75f);
        EXPECT_EQ(current->getDoubleForKey("ratio", 0.0), 0.1);
        EXPECT_EQ(current->getStringForKey("account", ""), "\xc3\xa9l\xc3\xa8ve");
        EXPECT_EQ(bytesOf(current->getDataForKey("blob", Data())), bytes);
        EXPECT_EQ(current->getStringForKey("empty", "default"), "");
    };
    check(d);
    check(reopen());
    EXPECT_EQ(saved("coins")->getInteger(), -120);
}

TEST_F(UserDefaultTest, MissingAndNullKeysGiveTheDefault) {
    UserDefault* d = defaults();
    testing::internal::CaptureStdout();
    for (const char* key : {"never set", static_cast<const char*>(nullptr)}) {
        EXPECT_TRUE(d->getBoolForKey(key, true));
        EXPECT_EQ(d->getIntegerForKey(key, 30), 30);
        EXPECT_EQ(d->getFloatForKey(key, 1.5f), 1.5f);
        EXPECT_EQ(d->getDoubleForKey(key, 2.5), 2.5);
        EXPECT_EQ(d->getStringForKey(key, "fallback"), "fallback");
        EXPECT_EQ(bytesOf(d->getDataForKey(key, dataOf("dflt"))), "dflt");
    }
    d->setIntegerForKey(nullptr, 1);
    testing::internal::GetCapturedStdout();
}

TEST_F(UserDefaultTest, OtherKindsConvertAsThePlatformStoreDoes) {
    UserDefault* d = defaults();
    d->setStringForKey("text42", " 42abc");
    d->setStringForKey("textYes", "yes");
    d->setStringForKey("textZero", "000");
    d->setStringForKey("textHuge", "99999999999");
    d->setStringForKey("textReal", "2.5e1");
    d->setIntegerForKey("int7", 7);
    d->setBoolForKey("boolTrue", true);
    d->setDoubleForKey("double", 2.75);
    d->setDoubleForKey("doubleHuge", 1e300);
    d->setFloatForKey("float", 0.1f);
    d->setDataForKey("data", dataOf("12"));

    EXPECT_EQ(d->getIntegerForKey("text42", 0), 42);
    EXPECT_TRUE(d->getBoolForKey("textYes", false));
    EXPECT_FALSE(d->getBoolForKey("textZero", true));
    EXPECT_EQ(d->getIntegerForKey("textHuge", 0), INT_MAX);
    EXPECT_EQ(d->getDoubleForKey("textReal", 0), 25.0);
    EXPECT_EQ(d->getStringForKey("int7", ""), "7");
    EXPECT_EQ(d->getDoubleForKey("int7", 0), 7.0);
    EXPECT_EQ(d->getStringForKey("boolTrue", ""), "1");
    EXPECT_EQ(d->getIntegerForKey("boolTrue", 0), 1);
    EXPECT_EQ(d->getIntegerForKey("double", 0), 2);
    EXPECT_TRUE(d->getBoolForKey("double", false));
    EXPECT_EQ(d->getIntegerForKey("doubleHuge", 0), INT_MAX);
    EXPECT_EQ(d->getStringForKey("double", ""), "2.75");
    EXPECT_EQ(d->getStringForKey("float", ""), "0.1");
    // Data has no number or text reading, and nothing else reads as data.
    EXPECT_EQ(d->getIntegerForKey("data", -1), -1);
    EXPECT_EQ(d->getStringForKey("data", "none"), "none");
    EXPECT_EQ(bytesOf(d->getDataForKey("text42", dataOf("dflt"))), "dflt");
}

TEST_F(UserDefaultTest, TextThatIsNotUtf8IsRefusedAndCannotBlockSaving) {
    UserDefault* d = defaults();
    d->setStringForKey("name", "kept");
    testing::internal::CaptureStdout();
    d->setStringForKey("name", "\xc3(");
    d->setIntegerForKey("\xff", 1);
    testing::internal::GetCapturedStdout();
    d->flush();
    EXPECT_EQ(saved("name")->getString(), "kept");
}

TEST_F(UserDefaultTest, DeleteRemovesTheValueAndSaves) {
    UserDefault* d = defaults();
    d->setIntegerForKey("coins", 5);
    d->deleteValueForKey("coins");
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 30);
    EXPECT_EQ(saved("coins"), nullptr);
    EXPECT_EQ(store->saveCount, 1);
}

// --- The old XML file ---

TEST_F(UserDefaultTest, OldFileValuesMoveInOneKeyAtATime) {
    writeLegacy("<coins>120</coins><sound>true</sound>");
    UserDefault* d = defaults();
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 120);
    EXPECT_EQ(saved("coins")->getInteger(), 120) << "the value is on disk in the store";
    std::string legacy = readFile(legacyPath());
    EXPECT_EQ(legacy.find("coins"), std::string::npos) << legacy;
    EXPECT_NE(legacy.find("sound"), std::string::npos) << legacy;

    EXPECT_TRUE(d->getBoolForKey("sound", false));
    EXPECT_TRUE(saved("sound")->getBoolean());
    ASSERT_TRUE(fileExists(legacyPath()));  // a root without entries stays until the next access
    EXPECT_EQ(d->getIntegerForKey("anything", 0), 0);
    EXPECT_FALSE(fileExists(legacyPath()));
    EXPECT_EQ(reopen()->getIntegerForKey("coins", 30), 120);
}

TEST_F(UserDefaultTest, OldFileTextConvertsAsItAlwaysDid) {
    writeLegacy("<coins>abc</coins><upper>TRUE</upper><one>1</one><ratio>0.5</ratio>"
                "<name>  spaced  </name><blob>TWFu</blob>");
    UserDefault* d = defaults();
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 0);
    EXPECT_FALSE(d->getBoolForKey("upper", true));
    EXPECT_FALSE(d->getBoolForKey("one", true));
    EXPECT_EQ(d->getFloatForKey("ratio", 0), 0.5f);
    EXPECT_EQ(d->getStringForKey("name", ""), "  spaced  ");
    EXPECT_EQ(bytesOf(d->getDataForKey("blob", Data())), "Man");
    EXPECT_EQ(saved("coins")->getInteger(), 0);
    EXPECT_EQ(saved("blob")->getType(), PropertyList::Type::Data);
    EXPECT_EQ(saved("blob")->getString(), "Man");
}

TEST_F(UserDefaultTest, UndecodableDataStaysInTheOldFileAndEmptyEntriesGo) {
    writeLegacy("<blob>T===</blob><coins/>");
    UserDefault* d = defaults();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(bytesOf(d->getDataForKey("blob", dataOf("dflt"))), "dflt");
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 30);
    const std::string legacy = readFile(legacyPath());
    EXPECT_NE(legacy.find("<blob>T===</blob>"), std::string::npos) << legacy;
    EXPECT_EQ(legacy.find("coins"), std::string::npos) << legacy;
}

TEST_F(UserDefaultTest, ANewValueIsNeverOverwrittenByTheOldFile) {
    writeLegacy("<account>old</account>");
    UserDefault* d = defaults();
    d->setStringForKey("account", "new");
    EXPECT_EQ(d->getStringForKey("account", ""), "new");
    EXPECT_EQ(readFile(legacyPath()).find("account"), std::string::npos);
    EXPECT_EQ(reopen()->getStringForKey("account", ""), "new");
}

TEST_F(UserDefaultTest, DeleteLeavesTheOldFileSoItsValueMovesInAgain) {
    UserDefault* d = defaults();
    d->setIntegerForKey("coins", 5);
    writeLegacy("<coins>120</coins>");
    d->deleteValueForKey("coins");
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 120);
}

TEST_F(UserDefaultTest, AnEmptyOldFileIsLoggedAndLeftAlone) {
    std::ofstream(legacyPath()) << "";
    testing::internal::CaptureStdout();
    UserDefault* d = defaults();
    d->setIntegerForKey("coins", 7);
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 7);
    EXPECT_EQ(d->getIntegerForKey("missing", 30), 30);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("can not read xml file"), std::string::npos) << printed;
    EXPECT_TRUE(fileExists(legacyPath()));
}

TEST_F(UserDefaultTest, AnOldValueLeavesTheOldFileOnlyOnceTheStoreHasItOnDisk) {
    writeLegacy("<coins>120</coins>");
    store->failSaves = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(defaults()->getIntegerForKey("coins", 30), 120);
    EXPECT_NE(readFile(legacyPath()).find("coins"), std::string::npos)
        << "the store could not save, so the old file must keep the value";
    // The process ends without a successful save: nothing is lost.
    UserDefault::destroyInstance();
    testing::internal::GetCapturedStdout();

    store->failSaves = false;
    EXPECT_EQ(defaults()->getIntegerForKey("coins", 30), 120);
    EXPECT_EQ(saved("coins")->getInteger(), 120);
    EXPECT_EQ(readFile(legacyPath()).find("coins"), std::string::npos);
}

TEST_F(UserDefaultTest, AValueSetWhileTheStoreCannotSaveStillBeatsTheOldFile) {
    writeLegacy("<coins>120</coins>");
    store->failSaves = true;
    testing::internal::CaptureStdout();
    UserDefault* d = defaults();
    d->setIntegerForKey("coins", 7);
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 7);
    store->failSaves = false;
    d->flush();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(saved("coins")->getInteger(), 7);
    EXPECT_EQ(readFile(legacyPath()).find("coins"), std::string::npos);
}

TEST_F(UserDefaultTest, OldIntegersOutsideTheRangeOfAnIntAreRefusedAndLogged) {
    const struct {
        const char* text;
        bool refused;
        int value;
    } cases[] = {
        {"99999999999999999999", true, 0},  {"-99999999999999999999", true, 0},
        {"2147483648", true, 0},            {"-2147483649", true, 0},
        {"2147483647", false, INT_MAX},     {"-2147483648", false, INT_MIN},
        {" 42abc", false, 42},              {"abc", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeLegacy(std::string("<coins>") + c.text + "</coins>");
        testing::internal::CaptureStdout();
        UserDefault* d = reopen();
        const int read = d->getIntegerForKey("coins", 30);
        const int again = d->getIntegerForKey("coins", 30);
        const std::string logged = testing::internal::GetCapturedStdout();
        if (c.refused) {
            EXPECT_EQ(read, 30) << "the default, not a wrapped number";
            EXPECT_EQ(again, 30);
            EXPECT_EQ(saved("coins"), nullptr);
            EXPECT_NE(logged.find("UserDefault::getIntegerForKey"), std::string::npos) << logged;
            EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one line, however often it is read: " << logged;
            EXPECT_NE(readFile(legacyPath()).find(c.text), std::string::npos) << "left in the old file";
        } else {
            EXPECT_EQ(read, c.value);
            ASSERT_NE(saved("coins"), nullptr);
            EXPECT_EQ(saved("coins")->getInteger(), c.value);
        }
        d->deleteValueForKey("coins");
        UserDefault::destroyInstance();
        store->bytes.clear();
        store->hasBytes = false;
    }
}

// The store keeps the record of the keys it took from the old file: an old
// entry that is back (a rewrite that did not happen, a copy restored) is never
// taken again, not even once its key has been deleted.
TEST_F(UserDefaultTest, AnOldEntryMovedOnceNeverComesBack) {
    writeLegacy("<coins>120</coins>");
    UserDefault* d = defaults();
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 120);
    ASSERT_EQ(readFile(legacyPath()).find("coins"), std::string::npos);
    d->setIntegerForKey("coins", 7);
    d->flush();
    writeLegacy("<coins>120</coins>");
    d = reopen();
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 7);
    d->deleteValueForKey("coins");
    EXPECT_EQ(d->getIntegerForKey("coins", 30), 30);
    EXPECT_EQ(reopen()->getIntegerForKey("coins", 30), 30);
}

// A large old file costs one read and one parse, however many values are
// asked for; the file's opens are counted by inotify.
TEST_F(UserDefaultTest, TheOldFileIsReadAtMostOncePerRun) {
    std::string entries = "<coins>120</coins><sound>true</sound>";
    for (int i = 0; i < 2000; ++i) entries += "<unused" + std::to_string(i) + ">x</unused" + std::to_string(i) + ">";
    writeLegacy(entries);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too: they keep the kernel from merging two opens
    // in a row into one event.
    ASSERT_GE(::inotify_add_watch(watch, folders->caches().c_str(), IN_OPEN | IN_CLOSE), 0);

    UserDefault* d = defaults();
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(d->getIntegerForKey("coins", 30), 120);
        EXPECT_TRUE(d->getBoolForKey("sound", false));
        EXPECT_EQ(d->getStringForKey("missing", "none"), "none");
        d->setIntegerForKey("pos", round);
    }

    int opens = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t length; (length = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_OPEN) && event->len > 0 && std::strcmp(event->name, "UserDefault.xml") == 0) {
                ++opens;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(opens, 1);
    const std::string legacy = readFile(legacyPath());
    EXPECT_EQ(legacy.find("<coins>"), std::string::npos);
    EXPECT_NE(legacy.find("<unused1999>"), std::string::npos);
}

// --- The old file across launches ---

// Each launch is a child process, as a real one: it reads "pending_coins",
// earns ten more and saves, as a reward does. The old file sits in a cache
// folder that takes a rewrite, is read-only, or is on a full disk (a file
// size limit of 0, which the store's own saves meet too). Over two launches
// the store's value never goes back, and the old value arrives only where
// the store had none.
class UserDefaultLaunchTest : public UserDefaultTest {
protected:
    enum class CacheFolder { Writable, ReadOnly, DiskFull };

    static constexpr int kNobody = 65534;

    void SetUp() override {
        UserDefaultTest::SetUp();
        kit::installDefaultsStore(std::make_shared<kit::FileDefaultsStore>(storePath()));
        // The children share the parent's director, made once; they make
        // their own workers.
        mosaic::Director::getInstance();
        mosaic::BackgroundTaskPool::destroyInstance();
    }

    void TearDown() override {
        ::chmod(folders->caches().c_str(), 0700);
        UserDefaultTest::TearDown();
    }

    std::string storePath() const { return folders->preferences() + "defaults.plist"; }

    // The value the launch read, or -1 when the child failed (-2: it could
    // not become nobody or reach the folders as nobody).
    int launch(CacheFolder folder) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            if (folder == CacheFolder::ReadOnly && ::geteuid() == 0 &&
                (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
                 ::access(folders->preferences().c_str(), W_OK) != 0)) {
                ::_exit(2);
            }
            if (folder == CacheFolder::DiskFull) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit none{0, 0};
                if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(1);
            }
            UserDefault* d = UserDefault::getInstance();
            const int value = d->getIntegerForKey("pending_coins", 0);
            d->setIntegerForKey("pending_coins", value + 10);
            d->flush();
            const bool told = ::write(pipeEnds[1], &value, sizeof value) == static_cast<ssize_t>(sizeof value);
            ::_exit(told ? 0 : 1);
        }
        ::close(pipeEnds[1]);
        int value = -1;
        if (::read(pipeEnds[0], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) value = -1;
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return -2;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? value : -1;
    }

    // Root ignores the folder's mode: the tree then belongs to nobody, who
    // runs the launches. False when it cannot be handed over.
    bool makeCacheFolderReadOnly() {
        if (::geteuid() == 0) {
            const auto handOver = [](const char* path, const struct stat*, int, FTW*) {
                return ::lchown(path, kNobody, kNobody);
            };
            if (::nftw(folders->base().c_str(), handOver, 16, FTW_PHYS) != 0) return false;
        }
        return ::chmod(folders->caches().c_str(), 0555) == 0;
    }
};

TEST_F(UserDefaultLaunchTest, AnOldValueNeverTakesBackWhatTheStoreHolds) {
    struct Case {
        const char* what;
        bool storeHoldsKey;
        CacheFolder folder;
    } cases[] = {
        {"store lacks the key, cache folder writable", false, CacheFolder::Writable},
        {"store lacks the key, cache folder read-only", false, CacheFolder::ReadOnly},
        {"store lacks the key, disk full", false, CacheFolder::DiskFull},
        {"store holds the key, cache folder writable", true, CacheFolder::Writable},
        {"store holds the key, cache folder read-only", true, CacheFolder::ReadOnly},
        {"store holds the key, disk full", true, CacheFolder::DiskFull},
    };
    bool nobodyCannotRun = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree per case.
        folders = std::make_shared<kit::TemporaryFolders>();
        ASSERT_FALSE(folders->base().empty());
        kit::installFolders(folders);
        kit::installDefaultsStore(std::make_shared<kit::FileDefaultsStore>(storePath()));
        UserDefault::destroyInstance();
        if (c.storeHoldsKey) {
            PropertyList values;
            values.getDictionary()["pending_coins"] = PropertyList::makeInteger(123);
            std::string bytes;
            ASSERT_TRUE(values.toBinary(bytes));
            ASSERT_TRUE(kit::FileDefaultsStore(storePath()).save(bytes));
        }
        writeLegacy("<pending_coins>999</pending_coins>");
        if (c.folder == CacheFolder::ReadOnly && !makeCacheFolderReadOnly()) {
            ADD_FAILURE() << "the cache folder could not be made read-only";
            continue;
        }

        const int first = launch(c.folder);
        const int second = launch(c.folder);
        ::chmod(folders->caches().c_str(), 0700);
        if (first == -2) {
            nobodyCannotRun = true;
            continue;
        }
        const int expectedFirst = c.storeHoldsKey ? 123 : 999;
        EXPECT_EQ(first, expectedFirst) << "the old value only where the store had none";
        // What the first launch saved comes back, unless the disk took nothing.
        EXPECT_EQ(second, c.folder == CacheFolder::DiskFull ? expectedFirst : expectedFirst + 10);
        const std::string legacy = readFile(legacyPath());
        if (c.folder == CacheFolder::Writable) {
            EXPECT_EQ(legacy.find("pending_coins"), std::string::npos) << legacy;
        } else {
            EXPECT_NE(legacy.find("<pending_coins>999</pending_coins>"), std::string::npos)
                << "the old file could not be rewritten: " << legacy;
        }
    }
    if (nobodyCannotRun) {
        GTEST_SKIP() << "the read-only cases need a user other than root (nobody), who cannot run here";
    }
}

// --- Damaged and failing stores ---

TEST_F(UserDefaultTest, ADamagedStoreIsKeptAsideAndTheValuesStartEmpty) {
    defaults()->setIntegerForKey("coins", 9);
    UserDefault::destroyInstance();
    const std::string good = store->bytes;
    ASSERT_FALSE(good.empty());

    testing::internal::CaptureStdout();
    for (size_t length = 0; length < good.size(); ++length) {
        store->bytes = good.substr(0, length);
        store->hasBytes = true;
        EXPECT_EQ(reopen()->getIntegerForKey("coins", -1), -1) << length;
        EXPECT_EQ(store->setAsideBytes, good.substr(0, length)) << length;
        UserDefault::destroyInstance();
    }
    store->bytes = "<plist><array/></plist>";  // readable, but not a dictionary
    store->hasBytes = true;
    EXPECT_EQ(reopen()->getIntegerForKey("coins", -1), -1);
    EXPECT_EQ(store->setAsideBytes, "<plist><array/></plist>");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("UserDefault::load"), std::string::npos);

    // Saving works again afterwards.
    UserDefault* d = reopen();
    d->setIntegerForKey("coins", 10);
    d->flush();
    EXPECT_EQ(saved("coins")->getInteger(), 10);
}

// The copy stays owed to the player through instances (runs) that end
// without telling them, and through saves, until one is told.
TEST_F(UserDefaultTest, AKeptCopyStaysOwedThroughRunsUntilThePlayerIsTold) {
    EXPECT_EQ(defaults()->getSetAsidePath(), "");
    store->bytes = "damaged";
    store->hasBytes = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(reopen()->getSetAsidePath(), "memory-aside");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reopen()->getSetAsidePath(), "memory-aside") << "a run that ended before telling";
    defaults()->setIntegerForKey("coins", 3);
    defaults()->flush();
    EXPECT_EQ(reopen()->getSetAsidePath(), "memory-aside");
    defaults()->setAsideTold();
    EXPECT_EQ(defaults()->getSetAsidePath(), "");
    EXPECT_EQ(reopen()->getSetAsidePath(), "");
    EXPECT_EQ(defaults()->getIntegerForKey("coins", 0), 3);
}

TEST_F(UserDefaultTest, AFailedSaveKeepsTheOldBytesAndTriesAgainLater) {
    UserDefault* d = defaults();
    d->setIntegerForKey("coins", 1);
    d->flush();
    const std::string before = store->bytes;
    store->failSaves = true;
    d->setIntegerForKey("coins", 2);
    testing::internal::CaptureStdout();
    d->flush();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(store->bytes, before);
    EXPECT_EQ(d->getIntegerForKey("coins", 0), 2);
    store->failSaves = false;
    d->flush();
    EXPECT_EQ(saved("coins")->getInteger(), 2);
}

TEST_F(UserDefaultTest, AStoreThatCannotBeReadIsKeptAsideOrNeverOverwritten) {
    store->hasBytes = true;
    store->bytes = "unreadable but perhaps good";
    store->failLoads = true;
    store->failSetAside = true;
    testing::internal::CaptureStdout();
    UserDefault* d = defaults();
    d->setIntegerForKey("coins", 3);
    d->flush();
    EXPECT_EQ(d->getIntegerForKey("coins", 0), 3);
    EXPECT_EQ(store->bytes, "unreadable but perhaps good") << "it could not be moved aside";

    store->failSetAside = false;
    d = reopen();
    d->setIntegerForKey("coins", 4);
    d->flush();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(store->setAsideBytes, "unreadable but perhaps good");
    EXPECT_EQ(saved("coins")->getInteger(), 4);
}

// A store this program may not read (its permissions) is no damage: moving
// it aside and saving afresh would put the player back at the start.
TEST_F(UserDefaultTest, AStoreThisProgramMayNotReadIsLeftUntouchedAndNothingIsSaved) {
    store->hasBytes = true;
    store->bytes = "the player's good values";
    store->denyLoads = true;
    testing::internal::CaptureStdout();
    UserDefault* d = defaults();
    d->setIntegerForKey("coins", 3);
    d->flush();
    d->setIntegerForKey("coins", 4);
    d->flush();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(d->getIntegerForKey("coins", 0), 4) << "the run goes on with its values in memory";
    EXPECT_EQ(store->bytes, "the player's good values");
    EXPECT_EQ(store->saveCount, 0);
    EXPECT_TRUE(store->setAsideBytes.empty()) << "not moved aside";
    EXPECT_NE(logged.find("permission denied"), std::string::npos) << logged;
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one line says why: " << logged;
}

TEST_F(UserDefaultTest, SavesThatKeepFailingAreLoggedOnceUntilOneWorks) {
    UserDefault* d = defaults();
    store->failSaves = true;
    testing::internal::CaptureStdout();
    for (int coins = 1; coins <= 5; ++coins) {
        d->setIntegerForKey("coins", coins);
        d->flush();
    }
    std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one line for five failures: " << logged;

    store->failSaves = false;
    d->setIntegerForKey("coins", 6);
    d->flush();
    EXPECT_EQ(saved("coins")->getInteger(), 6);
    store->failSaves = true;
    testing::internal::CaptureStdout();
    d->setIntegerForKey("coins", 7);
    d->flush();
    logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("could not save"), std::string::npos) << "a new run of failures is told again";
}

// --- Saving in its own time ---

// Hands every call to the fixture's memory store, noting the saving threads.
class ThreadNotingStore : public kit::DefaultsStore {
public:
    explicit ThreadNotingStore(std::shared_ptr<kit::MemoryDefaultsStore> inner) : _inner(std::move(inner)) {}
    LoadResult load(std::string& bytes) override { return _inner->load(bytes); }
    bool save(const std::string& bytes) override {
        std::lock_guard<std::mutex> lock(mutex);
        savingThreads.push_back(std::this_thread::get_id());
        return _inner->save(bytes);
    }
    std::string setAside() override { return _inner->setAside(); }
    std::string location() const override { return _inner->location(); }

    std::mutex mutex;
    std::vector<std::thread::id> savingThreads;

private:
    std::shared_ptr<kit::MemoryDefaultsStore> _inner;
};

TEST_F(UserDefaultTest, AChangeIsSavedASecondLaterOnAWorkerWithoutAFlush) {
    auto noting = std::make_shared<ThreadNotingStore>(store);
    kit::installDefaultsStore(noting);
    mosaic::Scheduler* scheduler = mosaic::Director::getInstance()->getScheduler();
    UserDefault* d = defaults();

    d->setIntegerForKey("coins", 5);
    scheduler->update(0.0f);  // the tick that arms the timer
    scheduler->update(0.5f);
    // Later changes join the pending save rather than putting it off.
    d->setIntegerForKey("coins", 6);
    d->setBoolForKey("sound", true);
    scheduler->update(0.45f);
    waitForFileWorker();
    EXPECT_EQ(store->saveCount, 0) << "a set does not write";

    scheduler->update(0.1f);
    waitForFileWorker();
    ASSERT_EQ(store->saveCount, 1);
    EXPECT_EQ(saved("coins")->getInteger(), 6);
    EXPECT_EQ(saved("sound")->getInteger(), 1);
    EXPECT_NE(noting->savingThreads.at(0), std::this_thread::get_id());

    // Nothing new: nothing written. A new change is saved in turn.
    scheduler->update(5.0f);
    waitForFileWorker();
    EXPECT_EQ(store->saveCount, 1);
    d->setIntegerForKey("coins", 7);
    scheduler->update(0.0f);
    scheduler->update(1.0f);
    waitForFileWorker();
    EXPECT_EQ(store->saveCount, 2);
    EXPECT_EQ(saved("coins")->getInteger(), 7);

    // A flush before the timer writes at once, and the timer then finds
    // nothing left to write.
    d->setIntegerForKey("coins", 8);
    d->flush();
    EXPECT_EQ(store->saveCount, 3);
    scheduler->update(0.0f);
    scheduler->update(1.0f);
    waitForFileWorker();
    EXPECT_EQ(store->saveCount, 3);
    EXPECT_EQ(saved("coins")->getInteger(), 8);
    mosaic::BackgroundTaskPool::destroyInstance();
}

// Saves on a full disk: the engine thread hears of it once, when the
// failed save's worker is done, and again only after a save has worked and
// they fail anew. A flush that fails so is told with the next background
// save; failures of another kind are only logged.
TEST_F(UserDefaultTest, SavesThatFailForWantOfRoomAreToldOnTheEngineThreadOnceUntilOneWorks) {
    mosaic::Director* director = mosaic::Director::getInstance();
    mosaic::Scheduler* scheduler = director->getScheduler();
    // Without a GL view the director leaves its dispatcher off.
    const bool dispatching = director->getEventDispatcher()->isEnabled();
    director->getEventDispatcher()->setEnabled(true);
    std::vector<std::thread::id> told;
    mosaic::EventListenerCustom* listener = director->getEventDispatcher()->addCustomEventListener(
        UserDefault::EVENT_NO_ROOM_TO_SAVE, [&told](mosaic::EventCustom*) { told.push_back(std::this_thread::get_id()); });
    UserDefault* d = defaults();
    int coins = 0;
    // A change, its save a second later, and the save's completion.
    const auto saveInTime = [&] {
        d->setIntegerForKey("coins", ++coins);
        scheduler->update(0.0f);
        scheduler->update(UserDefault::kSaveDelay);
        waitForFileWorker();
        scheduler->update(0.0f);
    };
    store->failSaves = true;
    store->saveError = ENOSPC;
    saveInTime();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::this_thread::get_id()) << "not on the worker: on the engine thread";
    saveInTime();
    saveInTime();
    EXPECT_EQ(told.size(), 1u) << "once for a run of failures";

    store->failSaves = false;
    saveInTime();
    EXPECT_EQ(saved("coins")->getInteger(), coins) << "room again: everything kept is saved";
    store->failSaves = true;
    saveInTime();
    EXPECT_EQ(told.size(), 2u) << "full again after a save worked";

    store->failSaves = false;
    saveInTime();
    store->failSaves = true;
    d->setIntegerForKey("coins", ++coins);
    d->flush();
    scheduler->update(0.0f);
    EXPECT_EQ(told.size(), 2u);
    saveInTime();
    EXPECT_EQ(told.size(), 3u) << "a failed flush is told with the next background save";

    store->failSaves = false;
    saveInTime();
    store->saveError = EIO;
    store->failSaves = true;
    testing::internal::CaptureStdout();
    saveInTime();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(told.size(), 3u) << "not a lack of room";
    EXPECT_NE(logged.find("could not save"), std::string::npos) << logged;
    director->getEventDispatcher()->removeEventListener(listener);
    director->getEventDispatcher()->setEnabled(dispatching);
    mosaic::BackgroundTaskPool::destroyInstance();
}

// --- A writer killed while saving ---

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

TEST_F(UserDefaultTest, AWriterKilledWhileSavingLeavesTheOldOrTheNewValues) {
    const std::string path = folders->preferences() + "defaults.plist";
    kit::installDefaultsStore(std::make_shared<kit::FileDefaultsStore>(path));
    constexpr int kKeys = 40;
    const auto key = [](int k) { return "key" + std::to_string(k); };

    // The first twelve writers flush; the last six leave the saving to the
    // timer and the worker of the director's scheduler, made here once
    // rather than in every writer.
    mosaic::Director::getInstance();
    for (int round = 0; round < 18; ++round) {
        const bool inBackground = round >= 12;
        UserDefault::destroyInstance();
        // The child gets no copy of the workers' threads: it makes its own.
        mosaic::BackgroundTaskPool::destroyInstance();
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The writer: every generation sets all keys, saves, and reports.
            ::close(pipeEnds[0]);
            UserDefault* d = UserDefault::getInstance();
            mosaic::Scheduler* scheduler = mosaic::Director::getInstance()->getScheduler();
            for (int generation = d->getIntegerForKey("generation", 0) + 1;; ++generation) {
                for (int k = 0; k < kKeys; ++k) {
                    d->setIntegerForKey(key(k).c_str(), generation);
                }
                d->setStringForKey("padding", std::string(8192 + generation % 97, 'p'));
                d->setIntegerForKey("generation", generation);
                if (inBackground) {
                    scheduler->update(0.0f);
                    scheduler->update(UserDefault::kSaveDelay);
                    waitForFileWorker();
                } else {
                    d->flush();
                }
                if (::write(pipeEnds[1], &generation, sizeof generation) != sizeof generation) {
                    ::_exit(1);
                }
            }
        }
        ::close(pipeEnds[1]);
        // Let it save a few times, then kill it wherever it happens to be.
        int reported = 0;
        for (int i = 0; i < 2 + round % 5; ++i) {
            ASSERT_EQ(::read(pipeEnds[0], &reported, sizeof reported),
                      static_cast<ssize_t>(sizeof reported));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        int later = 0;
        while (::read(pipeEnds[0], &later, sizeof later) == static_cast<ssize_t>(sizeof later)) {
            reported = later;
        }
        ::close(pipeEnds[0]);

        UserDefault* d = UserDefault::getInstance();
        const int generation = d->getIntegerForKey("generation", -1);
        // The last reported save, or the one after it if the kill came
        // between its rename and its report.
        EXPECT_GE(generation, reported) << "round " << round;
        EXPECT_LE(generation, reported + 1) << "round " << round;
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_EQ(d->getIntegerForKey(key(k).c_str(), -1), generation) << key(k);
        }
        // Never a damaged file to keep aside; leftovers of the killed save are
        // cleared when the store is opened.
        EXPECT_EQ(entriesOf(folders->preferences()), std::vector<std::string>{"defaults.plist"});
    }
}

}  // namespace
