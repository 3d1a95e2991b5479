// FileUtils over temporary folders: name resolution (search paths,
// resolution directories, the lookup dictionary, the caches, names that try
// to leave their folder), reading and writing, zip entries, directories,
// property lists, and the asynchronous forms delivered on the engine thread.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/BackgroundTaskPool.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "kit/Folders.h"
#include "kit/TemporaryFolders.h"
#include "platform/FileUtils.h"
#include "platform/PropertyList.h"
#include "support/DirectorTestSupport.h"
#include "support/FileTestSupport.h"

using mosaic::Data;
using mosaic::FileUtils;
using mosaic::Value;
using mosaic::ValueMap;
using mosaic::ValueVector;

namespace {

using testsupport::readFile;

// Makes the folder named by everything before the last slash, so the path has to contain one. The
// stream is a temporary: it is closed at the end of its statement, and the bytes can be read as
// soon as this returns. A failed write is not reported.
void writeFile(const std::string& path, const std::string& bytes) {
    kit::makeFolders(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << bytes;
}

// Asks the system directly, past FileUtils and its path cache. lstat does not follow links, so a
// link counts as existing even when its target is gone.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a temporary folder the paths below would point elsewhere in the file system, so
        // the test stops here.
        ASSERT_FALSE(folders->base().empty());
        kit::installFolders(folders);
        // The folders are installed first, and any instance left from before is dropped, so the
        // new one starts over these folders with default settings and an empty path cache.
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }

    void TearDown() override {
        // The worker pool goes first, because its operations use the FileUtils object, and the
        // folders go last, because both may still need them.
        mosaic::BackgroundTaskPool::destroyInstance();
        FileUtils::destroyInstance();
        kit::installFolders(nullptr);
    }

    // A file in the bundle.
    void put(const std::string& relative, const std::string& content = "x") {
        // Plain joining: root ends with a slash, and the relative name must not start with one.
        writeFile(root + relative, content);
    }

    // Waits until every file operation started so far has run and queued its
    // result, then ticks the scheduler once so the results are delivered.
    void deliverAsyncResults() {
        // The order matters: a tick before the worker has finished would find no results in the
        // queue, and the test would end without its callbacks.
        testsupport::waitForFileWorker();
        mosaic::Director::getInstance()->getScheduler()->update(0.0f);
    }

    // Members are initialised in the order they are declared, and the next two read this one, so
    // it has to stay above them.
    std::shared_ptr<kit::TemporaryFolders> folders = std::make_shared<kit::TemporaryFolders>();
    std::string root = folders->resourceRoot();
    std::string documents = folders->documents();
    FileUtils* files = nullptr;
};

// --- Name resolution ---

struct ResolveCase {
    const char* what;
    std::vector<std::string> searchPaths;
    std::vector<std::string> resolutions;
    // Pairs of the name asked for and the name to use instead.
    std::vector<std::pair<std::string, std::string>> lookup;
    std::string name;
    // "" = not found; "/..." = this absolute path; "@abs/..." = inside the
    // absolute search path; anything else = inside the bundle.
    std::string expected;
};

TEST_F(FileUtilsTest, ResolvesNamesThroughSearchPathsResolutionDirectoriesAndLookup) {
    // Some names exist in several places on purpose, such as x.png in a and in b, so the result
    // tells which place was tried first.
    for (const char* file : {"a/x.png", "b/x.png", "b/only_b.png", "top.png", "hd/top.png",
                             "sprite_frames/fonts/f.fnt", "sprite_frames/fonts/hd/f.fnt",
                             "renamed.png"}) {
        put(file);
    }
    // Written without a trailing slash, so setSearchPaths has to add it.
    const std::string absolute = documents + "abs";
    writeFile(absolute + "/x.png", "x");
    // A real file just outside the bundle: if climbing were let through, the name would resolve,
    // and the case could not pass merely because nothing is there.
    writeFile(folders->base() + "outside.png", "secret");

    // An allowed climb is returned as it was written, a/../top.png, and not shortened. An absolute
    // name comes back unchecked, but a lookup entry may not lead to one outside the bundle.
    const ResolveCase cases[] = {
        {"the first search path wins", {"a", "b"}, {}, {}, "x.png", "a/x.png"},
        {"a later search path", {"a", "b"}, {}, {}, "only_b.png", "b/only_b.png"},
        {"the root comes after the search paths", {"a", "b"}, {}, {}, "top.png", "top.png"},
        {"a resolution directory before the plain name", {}, {"hd"}, {}, "top.png", "hd/top.png"},
        {"the resolution directory follows the name's folder", {"sprite_frames"}, {"hd"}, {},
         "fonts/f.fnt", "sprite_frames/fonts/hd/f.fnt"},
        {"without resolution directory", {"sprite_frames"}, {}, {}, "fonts/f.fnt",
         "sprite_frames/fonts/f.fnt"},
        {"the lookup renames", {}, {}, {{"a.png", "renamed.png"}}, "a.png", "renamed.png"},
        {"a missing file", {"a"}, {"hd"}, {}, "missing.png", ""},
        {"the empty name", {}, {}, {}, "", ""},
        {"an absolute name as it is", {}, {}, {}, "/no/such/file", "/no/such/file"},
        {"an absolute search path", {"@abs"}, {}, {}, "x.png", "@abs/x.png"},
        {"a name that climbs within the bundle", {}, {}, {}, "a/../top.png", "a/../top.png"},
        {"a name that climbs out of the bundle", {}, {}, {}, "../outside.png", ""},
        {"a name that climbs out of an absolute search path", {"@abs"}, {}, {}, "../abs/x.png", ""},
        {"a looked-up name that climbs out", {}, {}, {{"evil.png", "../outside.png"}}, "evil.png",
         ""},
        {"a looked-up absolute name", {}, {}, {{"evil.png", folders->base() + "outside.png"}},
         "evil.png", ""},
    };
    for (const ResolveCase& c : cases) {
        std::vector<std::string> searchPaths = c.searchPaths;
        for (std::string& path : searchPaths) {
            if (path == "@abs") path = absolute;
        }
        // All three settings are replaced for every case. The name top.png returns with different
        // answers, first top.png and then hd/top.png, so a path cached by one case must not answer
        // the next.
        files->setSearchPaths(searchPaths);
        files->setResolutionDirectories(c.resolutions);
        ValueMap lookup;
        for (const auto& [from, to] : c.lookup) lookup[from] = Value(to);
        files->setFilenameLookupDictionary(lookup);

        std::string expected = c.expected;
        // rfind with position 0 tests whether the text starts with the prefix. Cutting four
        // characters leaves the slash, so "@abs/x.png" becomes the absolute folder followed by
        // "/x.png".
        if (expected.rfind("@abs/", 0) == 0) {
            expected = absolute + expected.substr(4);
        } else if (!expected.empty() && expected[0] != '/') {
            expected = root + expected;
        }
        // Keeps whatever is logged about missing or refused names out of the test's own output.
        testing::internal::CaptureStdout();
        EXPECT_EQ(files->resolveFullPath(c.name), expected) << c.what;
        // The absolute name is the one case where resolving succeeds and the file is still absent,
        // so a resolved path is no proof that a file exists.
        EXPECT_EQ(files->isFileExist(c.name), !c.expected.empty() && c.name[0] != '/') << c.what;
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(FileUtilsTest, SearchPathListsAreBuiltAroundTheRoot) {
    // The empty entry stands for the bundle's root. It is added at the end unless the list already
    // names it, and then it stays where it was put: {"a", "", "b"} searches the root before b.
    const struct {
        std::vector<std::string> requested;
        std::vector<std::string> effective;
    } cases[] = {
        {{}, {""}},
        {{""}, {""}},
        {{"/abs"}, {"/abs/", ""}},
        {{"sprite_frames", "textures/"}, {"sprite_frames/", "textures/", ""}},
        {{"a", "", "b"}, {"a/", "", "b/"}},
    };
    for (const auto& c : cases) {
        files->setSearchPaths(c.requested);
        EXPECT_EQ(files->getSearchPaths(), c.effective);
        // The original list is the caller's, without added slashes or root, so it can be handed
        // back to setSearchPaths and give the same result.
        EXPECT_EQ(files->getOriginalSearchPaths(), c.requested);
    }
}

TEST_F(FileUtilsTest, ResolutionDirectoriesKeepTheCacheOnlyWhenUnchanged) {
    put("a.png");
    files->setResolutionDirectories({"hd"});
    EXPECT_EQ(files->getResolutionDirectories(), (std::vector<std::string>{"hd/", ""}));
    const std::string path = files->resolveFullPath("a.png");
    ASSERT_EQ(path, root + "a.png");
    // With the file gone, getting its path back can come only from the cache, which makes the
    // cache visible to the checks below.
    ASSERT_EQ(std::remove(path.c_str()), 0);

    files->setResolutionDirectories({"hd/", ""});  // the same list: the cache stays
    // The first call gave "hd" and this one gives {"hd/", ""}: the lists are compared after
    // slashes and root have been added, so they count as the same.
    EXPECT_EQ(files->resolveFullPath("a.png"), path);
    files->addResolutionDirectory("sd", true);  // adding never empties the cache
    EXPECT_EQ(files->getResolutionDirectories(), (std::vector<std::string>{"sd/", "hd/", ""}));
    EXPECT_EQ(files->resolveFullPath("a.png"), path);
    files->setResolutionDirectories({"hd"});  // a different list empties it
    // The empty answer shows a new search, which no longer finds the deleted file.
    EXPECT_EQ(files->resolveFullPath("a.png"), "");
}

TEST_F(FileUtilsTest, ACachedPathOutlivesItsFileUntilTheCacheIsCleared) {
    put("a/x.png");
    put("b/x.png");
    files->setSearchPaths({"a", "b"});
    const std::string first = files->resolveFullPath("x.png");
    ASSERT_EQ(first, root + "a/x.png");
    // The copy in b is still there, so the two answers below tell a remembered path from a new
    // search.
    ASSERT_EQ(std::remove(first.c_str()), 0);
    EXPECT_EQ(files->resolveFullPath("x.png"), first);
    files->clearPathCache();
    EXPECT_EQ(files->resolveFullPath("x.png"), root + "b/x.png");
}

TEST_F(FileUtilsTest, LookupFileIsUsedOnlyInVersionOne) {
    // Builds a lookup file with the given version, with or without its table of names, so the
    // three files differ in just what the test is about.
    const auto lookupFile = [](const std::string& version, bool withFilenames) {
        return "<plist><dict><key>metadata</key><dict><key>version</key><integer>" + version +
               "</integer></dict>" +
               (withFilenames ? "<key>filenames</key><dict><key>a.png</key><string>b.png</string>"
                                "</dict>"
                              : "") +
               "</dict></plist>";
    };
    put("b.png");
    put("v2.plist", lookupFile("2", true));
    // The right version, but no table of names.
    put("broken.plist", lookupFile("1", false));
    put("v1.plist", lookupFile("1", true));

    files->loadFilenameLookup("v2.plist");
    files->loadFilenameLookup("broken.plist");
    files->loadFilenameLookup("missing.plist");
    // The three rejected files must leave the lookup as it was. This failed search must not be
    // remembered either, or the same name could not be found below once version 1 is loaded.
    EXPECT_EQ(files->resolveFullPath("a.png"), "");
    files->loadFilenameLookup("v1.plist");
    EXPECT_EQ(files->resolveFullPath("a.png"), root + "b.png");
}

TEST_F(FileUtilsTest, NamesInsideAFileResolveNextToIt) {
    // The result is plain text work: the reference up to its last slash, followed by the name.
    // None of these files exist. An absolute name is joined as well, giving "fonts//etc/p.png", so
    // it stays below the reference's folder.
    const struct {
        const char* name;
        const char* reference;
        const char* expected;
    } cases[] = {
        {"p.png", "fonts/x.fnt", "fonts/p.png"},
        {"p.png", "x.fnt", "p.png"},
        {"pages/p.png", "/abs/fonts/x.fnt", "/abs/fonts/pages/p.png"},
        {"../img/p.png", "fonts/x.fnt", "fonts/../img/p.png"},
        {"../p.png", "x.fnt", "../p.png"},
        {"/etc/p.png", "fonts/x.fnt", "fonts//etc/p.png"},
    };
    for (const auto& c : cases) {
        // A climbing name such as "../p.png" passes through unchanged. Refusing it is left to
        // resolveFullPath, as the next test shows.
        EXPECT_EQ(files->resolveRelativeToFile(c.name, c.reference), c.expected) << c.name;
    }
}

TEST_F(FileUtilsTest, APageInASiblingFolderLoadsButNothingLeavesTheBundle) {
    put("fonts/x.fnt");
    put("img/p.png", "page");
    writeFile(folders->base() + "outside.png", "secret");

    // Gives "fonts/../img/p.png", which goes up one folder and down again without leaving the
    // bundle.
    const std::string page = files->resolveRelativeToFile("../img/p.png", "fonts/x.fnt");
    EXPECT_EQ(files->getStringFromFile(page), "page");
    EXPECT_TRUE(files->isFileExist(page));

    // Climbing past the bundle's top is still refused when resolved.
    testing::internal::CaptureStdout();
    // Gives "fonts/../../outside.png": the first step up reaches the bundle's top and the second
    // leaves it.
    const std::string escape = files->resolveRelativeToFile("../../outside.png", "fonts/x.fnt");
    EXPECT_EQ(files->resolveFullPath(escape), "");
    // The file exists and holds text, so an empty string here means that it was not read.
    EXPECT_EQ(files->getStringFromFile(escape), "");
    testing::internal::GetCapturedStdout();
}

TEST_F(FileUtilsTest, DirectoriesResolveAndAreCachedUnderTheirName) {
    put("img/a/1.webp");
    // This search path does not exist, so the folders below are found through the root that
    // follows it in the list.
    files->setSearchPaths({"missing"});
    EXPECT_TRUE(files->isDirectoryExist("img"));
    EXPECT_TRUE(files->isDirectoryExist("img/a/"));
    EXPECT_FALSE(files->isDirectoryExist("img/b"));
    // A regular file is not a directory, even though the name itself can be resolved.
    EXPECT_FALSE(files->isDirectoryExist("img/a/1.webp"));
    EXPECT_TRUE(files->isDirectoryExist(root + "img"));
    const std::vector<std::string> listed = files->listFiles("img");
    // A listing asked for by a relative name still returns full paths, and folders in it end with
    // a slash.
    EXPECT_NE(std::find(listed.begin(), listed.end(), root + "img/a/"), listed.end());
}

// --- Reading and writing ---

TEST_F(FileUtilsTest, ReadStatusesTellWhatWentWrong) {
    put("empty.txt", "");
    put("folder/f");
    std::string text = "untouched";
    // The adapter lets the reader size the string to the file, and the result lands in text.
    mosaic::ResizableBufferAdapter<std::string> buffer(&text);
    using Status = FileUtils::FileReadStatus;
    EXPECT_EQ(files->readFileContents("", &buffer), Status::NoSuchFile);
    EXPECT_EQ(files->readFileContents("missing", &buffer), Status::NoSuchFile);
    EXPECT_EQ(files->readFileContents("folder", &buffer), Status::NotRegularFile);
    // An empty file is a success, not a missing file: the buffer is emptied, so the old word does
    // not survive.
    EXPECT_EQ(files->readFileContents("empty.txt", &buffer), Status::Ok);
    EXPECT_EQ(text, "");
}

TEST_F(FileUtilsTest, StringsAndDataReadBackEveryByte) {
    // The length is given because the constructor would otherwise stop at the zero byte: 4 + 1 + 6
    // + 1 = 12. The last byte is not valid UTF-8 and must come through unchanged.
    const std::string bytes("zero\0inside\xff", 12);
    put("bytes.bin", bytes);
    EXPECT_EQ(files->getStringFromFile("bytes.bin"), bytes);
    const Data data = files->getDataFromFile("bytes.bin");
    ASSERT_EQ(data.getSize(), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 12), bytes);
    // A missing file and an empty one both give an empty string here; readFileContents is the call
    // that tells them apart.
    EXPECT_EQ(files->getStringFromFile("missing"), "");
    EXPECT_TRUE(files->getDataFromFile("missing").isNull());

    // Starts at a value that neither call returns, so both the 12 and the 0 after the failure are
    // known to have been written.
    int64_t size = 99;
    unsigned char* buffer = files->getFileDataBuffer("bytes.bin", "rb", &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 12);
    // The buffer belongs to the caller and has to be released with free, not delete.
    std::free(buffer);
    EXPECT_EQ(files->getFileDataBuffer("missing", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, WritesRoundTripAndReportEveryFailure) {
    const std::string path = documents + "out.txt";
    ASSERT_TRUE(files->writeStringToFile("text", path));
    EXPECT_EQ(files->getStringFromFile(path), "text");
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("\x01\x02\x03"), 3);
    // Three bytes replace the four of "text", so a write that did not shorten the file would leave
    // the last letter behind.
    ASSERT_TRUE(files->writeDataToFile(data, path));
    EXPECT_EQ(readFile(path), "\x01\x02\x03");
    // Null data is a valid write that leaves an empty file, not an error.
    ASSERT_TRUE(files->writeDataToFile(Data(), path));
    EXPECT_TRUE(exists(path));
    EXPECT_EQ(readFile(path), "");

    // Writing does not create missing folders; the caller has to make them first.
    EXPECT_FALSE(files->writeStringToFile("text", documents + "missing/out.txt"));
    // A device that is always full accepts the open but not the bytes: the
    // write must say so.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(files->writeStringToFile(std::string(8192, 'x'), "/dev/full"));
    // Three bytes can sit in a write buffer until it is flushed or closed, so this covers an error
    // that shows up late, while the long string above exceeds common buffer sizes.
    EXPECT_FALSE(files->writeDataToFile(data, "/dev/full"));
    testing::internal::GetCapturedStdout();
}

TEST_F(FileUtilsTest, SizesRenamesRemovalsAndExtensions) {
    put("sized.bin", std::string(1234, 's'));
    EXPECT_EQ(files->getFileSize("sized.bin"), 1234);
    EXPECT_EQ(files->getFileSize(root + "sized.bin"), 1234);
    EXPECT_EQ(files->getFileSize("missing"), 0);
    // A relative name that resolves to nothing gives 0, but an absolute name is used as it stands
    // and gives -1. A caller checking for a missing file has to expect both, and 0 is also the
    // size of an empty file.
    EXPECT_EQ(files->getFileSize(root + "missing"), -1);

    writeFile(documents + "dir/a", "a");
    EXPECT_TRUE(files->renameFile(documents + "dir/", "a", "b"));
    EXPECT_TRUE(exists(documents + "dir/b"));
    writeFile(documents + "dira", "a");
    // No slash is put between folder and name: "dir" and "a" make "dira", a file beside the
    // folder. Callers have to end the folder with a slash.
    EXPECT_TRUE(files->renameFile(documents + "dir", "a", "b"));  // plain concatenation
    EXPECT_TRUE(exists(documents + "dirb"));
    EXPECT_TRUE(files->removeFile(documents + "dirb"));
    EXPECT_FALSE(files->removeFile(documents + "dirb"));

    // The extension is everything from the last dot, in lower case. Folders are not set apart, so
    // a dot in a folder name counts when the file has none: "old.d/file" gives ".d/file".
    const std::pair<const char*, const char*> extensions[] = {
        {"IMG.PNG", ".png"}, {"a.tar.gz", ".gz"}, {"old.d/file", ".d/file"}, {"file", ""}};
    for (const auto& [path, extension] : extensions) {
        EXPECT_EQ(files->getFileExtension(path), extension) << path;
    }
}

TEST_F(FileUtilsTest, DirectoriesAreMadeListedAndRemoved) {
    const std::string top = documents + "x";
    ASSERT_TRUE(files->createDirectory(top + "/d/e"));
    // The qualified name calls FileUtils' own version, even if the instance's class overrides it.
    // The path ends with a slash here and not above, so both spellings are covered.
    ASSERT_TRUE(files->FileUtils::createDirectory(top + "/p/q/"));  // the piecewise form
    EXPECT_TRUE(files->isDirectoryExist(top + "/p/q"));
    writeFile(top + "/f", "f");
    writeFile(top + "/d/g", "g");
    // A link from inside the tree back to its top; a walk or a removal that followed it would go
    // round in circles.
    ASSERT_EQ(::symlink(top.c_str(), (top + "/d/loop").c_str()), 0);

    std::vector<std::string> listed = files->listFiles(top);
    // The system returns directory entries in no fixed order, so they are sorted before comparing.
    std::sort(listed.begin(), listed.end());
    // The flat listing includes the folder itself and its parent, as "/./" and "/../". Code that
    // walks down from such a list has to skip both.
    EXPECT_EQ(listed, (std::vector<std::string>{top + "/../", top + "/./", top + "/d/", top + "/f",
                                                top + "/p/"}));

    // Depth first, each folder right before its contents; the link back up
    // is listed but not followed.
    std::vector<std::string> all;
    files->listFilesRecursively(top + "/", &all);
    // Seven entries: d, e, g, loop, f, p and q. The two dot entries of the flat listing are left
    // out here.
    ASSERT_EQ(all.size(), 7u);
    const auto d = std::find(all.begin(), all.end(), top + "/d/");
    ASSERT_NE(d, all.end());
    // The folder d holds three entries and e is empty, so all of d's contents come directly after
    // d. Their order among themselves is not fixed, hence the sort.
    std::vector<std::string> inside(d + 1, d + 4);
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside,
              (std::vector<std::string>{top + "/d/e/", top + "/d/g", top + "/d/loop/"}));

    EXPECT_TRUE(files->listFiles(top + "/missing").empty());
    EXPECT_TRUE(files->removeDirectory(top));
    // The folder is removed with everything in it, the link included, and a second removal then
    // reports failure.
    EXPECT_FALSE(exists(top));
    EXPECT_FALSE(files->removeDirectory(top));
    // An empty name would otherwise resolve to the bundle's root, so it has to be refused.
    EXPECT_FALSE(files->removeDirectory(""));
}

// --- Zip entries ---

void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
              int method) {
    // The assertions in this helper return from the helper alone; the test that called it goes on,
    // with the failure recorded.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        // Method 0 stores the bytes as they are and 8 deflates them. The compression level is 6
        // for deflating and 0 for storing.
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        method, method ? 6 : 0, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())),
                  ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Closing writes the central directory, without which the archive can't be opened by its
    // entries.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

TEST_F(FileUtilsTest, ZipEntriesReadWholeOrNotAtAll) {
    const std::string zip = documents + "pack.zip";
    const std::string text = "HELLO-ZIP-CONTENT-1234567890";
    // Stored without compression, so the text stands in the archive as it is and can be found and
    // changed further down.
    writeZip(zip, {{"dir/stored.txt", text}, {"empty", ""}}, 0);
    const std::string deflated = documents + "deflated.zip";
    // Long enough that the unpacked size is far from the packed one; the size returned must be the
    // unpacked one.
    writeZip(deflated, {{"big.txt", std::string(100000, 'z')}}, 8);

    int64_t size = -1;
    unsigned char* bytes = files->readZipEntry(zip, "dir/stored.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), text);
    std::free(bytes);
    bytes = files->readZipEntry(zip, "empty", &size);
    // An empty entry gives a buffer and size 0, while a missing one gives nullptr. The pointer,
    // not the size, tells the caller whether reading worked, and even the empty buffer has to be
    // freed.
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
    std::free(bytes);
    bytes = files->readZipEntry(deflated, "big.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 100000);
    std::free(bytes);

    EXPECT_EQ(files->readZipEntry(zip, "missing", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(files->readZipEntry(documents + "none.zip", "dir/stored.txt", &size), nullptr);
    EXPECT_EQ(files->readZipEntry("", "dir/stored.txt", &size), nullptr);

    // One changed byte in the stored entry: its checksum no longer matches.
    std::string archive = readFile(zip);
    const size_t at = archive.find(text);
    ASSERT_NE(at, std::string::npos);
    // Turns the second L of HELLO into an X. The length and the headers stay the same, so nothing
    // but the checksum can give the change away.
    archive[at + 3] = 'X';
    writeFile(zip, archive);
    size = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(files->readZipEntry(zip, "dir/stored.txt", &size), nullptr);
    testing::internal::GetCapturedStdout();
    // The size goes back to 0 with the failure, so no caller is left with a length for bytes it
    // did not get.
    EXPECT_EQ(size, 0);
}

// --- Property lists ---

TEST_F(FileUtilsTest, PropertyListValuesBecomeEngineValues) {
    put("values.plist",
        "<plist version=\"1.0\"><dict>"
        "<key>flag</key><true/><key>count</key><integer>3</integer>"
        "<key>ratio</key><real>2.5</real><key>name</key><string>coins</string>"
        "<key>when</key><date>2020-01-01T00:00:00Z</date>"
        "<key>big</key><integer>4294967298</integer>"
        "</dict></plist>");
    const ValueMap map = files->getValueMapFromFile("values.plist");
    // The date counts among the six: its key is kept with a NONE value, not dropped.
    ASSERT_EQ(map.size(), 6u);
    EXPECT_EQ(map.at("flag"), Value(true));
    EXPECT_EQ(map.at("count"), Value(3));
    EXPECT_EQ(map.at("ratio"), Value(2.5));
    EXPECT_EQ(map.at("name"), Value("coins"));
    EXPECT_EQ(map.at("when").getType(), Value::Type::NONE);
    // 4294967298 is 2 to the power of 32 plus 2, so cutting it to 32 bits leaves 2, without an
    // error.
    EXPECT_EQ(map.at("big"), Value(2));  // the low 32 bits
}

TEST_F(FileUtilsTest, ValueMapsAndVectorsRoundTripWithoutNoneValues) {
    ValueMap inner{{"keep", Value(1)}, {"drop", Value()}};
    ValueMap map{
        {"int", Value(-5)},         {"float", Value(1.25f)},     {"double", Value(0.1)},
        {"bool", Value(false)},     {"text", Value("\xc3\xa9t\xc3\xa9")}, {"none", Value()},
        {"list", Value(ValueVector{Value(inner), Value(), Value("x")})},
    };
    const std::string path = documents + "map.plist";
    // The map is taken by reference and stripped in place before writing. A caller that still
    // needs its none values has to pass a copy.
    ASSERT_TRUE(files->writeValueMapToFile(map, path));
    // The caller's map lost its none values, nested ones included.
    EXPECT_EQ(map.count("none"), 0u);
    const ValueVector& list = map.at("list").asValueVectorConst();
    // The none value in the middle is gone, so what followed has moved up: "x" is now at index 1.
    // Indices taken before the write are no longer valid.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].asValueMapConst().count("drop"), 0u);

    const ValueMap back = files->getValueMapFromFile(path);
    EXPECT_EQ(back.size(), map.size());
    EXPECT_EQ(back.at("int"), Value(-5));
    // A property list has one kind of real number, so the float is compared by its number and not
    // as a Value.
    EXPECT_EQ(back.at("float").asFloat(), 1.25f);
    EXPECT_EQ(back.at("double"), Value(0.1));
    EXPECT_EQ(back.at("bool"), Value(false));
    EXPECT_EQ(back.at("text"), Value("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(back.at("list"), map.at("list"));

    const std::string vectorPath = documents + "vector.plist";
    ASSERT_TRUE(files->writeValueVectorToFile(ValueVector{Value(1), Value("two")}, vectorPath));
    EXPECT_EQ(files->getValueVectorFromFile(vectorPath), (ValueVector{Value(1), Value("two")}));
    testing::internal::CaptureStdout();
    // Unlike a map, a vector with a none value at its top is refused and not stripped.
    EXPECT_FALSE(files->writeValueVectorToFile(ValueVector{Value(1), Value()}, vectorPath));
    // The file at path holds the map written above. A wrong kind at the top gives an empty result,
    // the same as a file that can't be read.
    EXPECT_TRUE(files->getValueVectorFromFile(path).empty());  // a dictionary is not an array
    EXPECT_TRUE(files->getValueMapFromFile(vectorPath).empty());
    testing::internal::GetCapturedStdout();
}

TEST_F(FileUtilsTest, AMapNestedBeyondWhatCanBeReadIsRefusedNotWrittenOrCrashedOn) {
    // Deep enough that any walk recursing through it would exhaust the stack.
    Value root("leaf");
    for (int i = 0; i < 300000; ++i) {
        Value parent{ValueMap{}};
        // Moving the tree built so far into its new parent keeps each step short; copying it would
        // walk all the levels below.
        parent.asValueMap()["k"] = std::move(root);
        root = std::move(parent);
    }
    const std::string path = documents + "deep.plist";
    testing::internal::CaptureStdout();
    // The map must be refused by a check that does not itself recurse, and before any file is
    // opened, since no file may be left behind.
    const bool written = files->writeValueMapToFile(root.asValueMap(), path);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(written);
    // The log has to name the function, because false alone does not tell the caller why.
    EXPECT_NE(logged.find("FileUtils::writeValueMapToFile"), std::string::npos);
    EXPECT_FALSE(files->isFileExist(path));
    // Taken apart a level at a time: the value's own destructor recurses.
    while (root.getType() == Value::Type::MAP && !root.asValueMapConst().empty()) {
        // The child is moved out into its own variable first. Assigned directly, root would be
        // replacing the very map that still holds the child.
        Value child = std::move(root.asValueMap().begin()->second);
        root = std::move(child);
    }
}

TEST_F(FileUtilsTest, BinaryAndDamagedPropertyListFiles) {
    mosaic::PropertyList::Dictionary entries;
    entries["frames"] = mosaic::PropertyList::makeInteger(12);
    std::string binary;
    // The same reader takes both forms: this file has the same extension as the XML ones, so its
    // contents must tell them apart.
    ASSERT_TRUE(mosaic::PropertyList::makeDictionary(entries).toBinary(binary));
    put("binary.plist", binary);
    EXPECT_EQ(files->getValueMapFromFile("binary.plist").at("frames"), Value(12));

    // A binary property list ends with a trailer that says where its objects are, so losing the
    // last five bytes damages the part that is needed first.
    put("damaged.plist", binary.substr(0, binary.size() - 5));
    put("text.plist", "<plist><dict><key>a</key>");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(files->getValueMapFromFile("damaged.plist").empty());
    EXPECT_TRUE(files->getValueMapFromFile("text.plist").empty());
    EXPECT_TRUE(files->getValueMapFromFile("missing.plist").empty());
    // A negative length must be refused before it is converted to an unsigned size, where it would
    // become huge.
    EXPECT_TRUE(files->getValueMapFromData(binary.data(), -1).empty());
    testing::internal::GetCapturedStdout();
}

TEST_F(FileUtilsTest, WritablePathIsDocumentsUntilSet) {
    EXPECT_EQ(files->getWritablePath(), documents);
    files->setWritablePath("/somewhere");
    // The path comes back as it was given, without the slash that search paths receive. Callers
    // that join names to it have to supply their own.
    EXPECT_EQ(files->getWritablePath(), "/somewhere");
}

// --- Asynchronous forms ---

TEST_F(FileUtilsTest, AsyncResultsArriveOnTheEngineThreadAfterATick) {
    put("data.bin", "bytes");
    std::vector<std::string> events;
    const std::thread::id engineThread = std::this_thread::get_id();
    bool allOnEngineThread = true;
    // Runs inside the callbacks and notes the thread with the event. Once one call has come from
    // another thread, the flag stays false. It captures locals by reference, which holds because
    // the results are delivered before the test returns.
    auto note = [&](std::string event) {
        allOnEngineThread = allOnEngineThread && std::this_thread::get_id() == engineThread;
        events.push_back(std::move(event));
    };

    files->getStringFromFile("missing", [&](std::string text) { note("missing:" + text); });
    files->getDataFromFile("data.bin", [&](Data data) {
        note("data:" + std::string(reinterpret_cast<char*>(data.getBytes()),
                                   static_cast<size_t>(data.getSize())));
    });
    files->writeStringToFile("one", documents + "w", [&](bool ok) { note(ok ? "w1" : "w1 failed"); });
    // Both writes go to the same file, so the content at the end shows which ran last.
    files->writeStringToFile("two", documents + "w", [&](bool ok) { note(ok ? "w2" : "w2 failed"); });
    files->getFileSize("data.bin", [&](int64_t size) { note("size:" + std::to_string(size)); });
    files->listFilesAsync("no-such-folder",
                          [&](std::vector<std::string> list) { note("list:" + std::to_string(list.size())); });
    files->isFileExist("data.bin", [&](bool found) { note(found ? "exists" : "absent"); });
    EXPECT_TRUE(events.empty()) << "nothing is delivered during the call";

    deliverAsyncResults();
    // The results arrive in the order the operations were started, failures included: the missing
    // file gives empty text, and the missing folder an empty list.
    EXPECT_EQ(events, (std::vector<std::string>{"missing:", "data:bytes", "w1", "w2", "size:5",
                                                "list:0", "exists"}));
    EXPECT_TRUE(allOnEngineThread);
    EXPECT_EQ(readFile(documents + "w"), "two");
}

TEST_F(FileUtilsTest, AsyncOperationWithoutCallbackStillRuns) {
    // Without a callback there is nobody to tell, but the work itself must still be done, as the
    // checks on the files show.
    files->writeStringToFile("quiet", documents + "quiet", nullptr);
    files->createDirectory(documents + "made/here", nullptr);
    ValueMap map{{"k", Value(1)}};
    // An empty std::function counts as no callback, just like nullptr; calling it would throw.
    files->writeValueMapToFile(map, documents + "quiet.plist", std::function<void(bool)>());
    deliverAsyncResults();
    EXPECT_EQ(readFile(documents + "quiet"), "quiet");
    EXPECT_TRUE(files->isDirectoryExist(documents + "made/here"));
    EXPECT_EQ(files->getValueMapFromFile(documents + "quiet.plist").at("k"), Value(1));
}

TEST_F(FileUtilsTest, AsyncDirectoryListingsAndRemovals) {
    writeFile(documents + "tree/a/b", "b");
    std::vector<std::string> flat;
    std::vector<std::string> deep;
    bool removed = false;
    files->listFilesAsync(documents + "tree", [&](std::vector<std::string> list) { flat = list; });
    files->listFilesRecursivelyAsync(documents + "tree",
                                     [&](std::vector<std::string> list) { deep = list; });
    // Started last, and the operations run in order, so both listings still see the tree. Run
    // earlier, the removal would leave them empty.
    files->removeDirectory(documents + "tree", [&](bool ok) { removed = ok; });
    deliverAsyncResults();
    EXPECT_EQ(flat.size(), 3u);  // ., .. and a/
    // The recursive listing leaves out the dot entries and puts the folder before its file. With
    // one entry per level the order is fixed, so no sorting is needed.
    EXPECT_EQ(deep, (std::vector<std::string>{documents + "tree/a/", documents + "tree/a/b"}));
    EXPECT_TRUE(removed);
}

}  // namespace
