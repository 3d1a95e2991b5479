// An image message read from an engagement answer: what of it can be shown
// is kept, what came damaged is left out or refuses the whole message with
// a log line, the picture's name never leaves the answers' folder (no link
// leads out of it), and the picture is decoded before the message may be
// shown, unless it is larger than a card needs.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "kit/PngWriter.h"
#include "kit/TemporaryFolders.h"
#include "kit/WholeFile.h"
#include "proj.ios/ImageMessage.h"
#include "renderer/Image.h"
#include "support/FileTestSupport.h"
#include "support/MemoryTestSupport.h"
#include "tests/bridge/BridgeTestSupport.h"

using bridgetest::logOf;

namespace {

// Follows an image message in two stages: ImageMessage::fromAnswer takes what can be shown out of
// parsed JSON and names the picture's path, then fetchResources reads and decodes that file. The
// table tests run each case inside logOf, so the log line is checked along with the result. The
// file tests use real folders and go through fetched, which chains both stages, while OpenWatch
// reports touches of files outside the folder and writePalettePng makes pictures of huge
// dimensions cheaply. This folder itself is never opened; its name only serves to compare paths.
const char* const kFolder = "/answers";

// "name action value" for each button.
std::vector<std::string> buttonsOf(const ImageMessage& message) {
    std::vector<std::string> out;
    // The separators stay even when a part is empty, so a button without a value ends in a space:
    // "1 a ".
    for (const auto& b : message.buttons) out.push_back(b.name + " " + b.action + " " + b.value);
    return out;
}

// The JSON is parsed before fromAnswer is called and must parse, so every refusal here comes from
// the message's content and not from its syntax.
TEST(ImageMessage, AnswerBecomesAMessageOfWhatCanBeShownOrIsRefusedWithALogLine) {
    const struct {
        const char* what;
        const char* json;
        bool shown;
        // The full path expected. kFolder has no slash at its end, so fromAnswer must add one; the
        // file tests pass folders that already end in one.
        const char* picture;
        const char* text;
        std::vector<std::string> buttons;
        // Only a fragment of the line, searched for in the output.
        const char* logged;  // "" for nothing
    } cases[] = {
        {"whole", R"({"image":"sale.png","text":"Sale","buttons":[{"name":"Go","action":"link","value":"vtl://share"}]})",
         true, "/answers/sale.png", "Sale", {"Go link vtl://share"}, ""},
        {"older form: one link", R"({"action":"link","value":"vtl://share"})", true, "", "", {"Open link vtl://share"},
         ""},
        {"older form with a name", R"({"name":"Rate","action":"link","value":"vtl://ratetheapp"})", true, "", "",
         {"Rate link vtl://ratetheapp"}, ""},
        {"text alone", R"({"text":"Hello"})", true, "", "Hello", {}, ""},
        {"picture outside the folder", R"({"image":"../levels.json","text":"x"})", false, "", "", {},
         "the picture \"../levels.json\" is not a plain file name; not shown"},
        {"picture in a sub-folder", R"({"image":"a/b.png"})", false, "", "", {}, "is not a plain file name"},
        {"nothing to show", R"({"other":1})", false, "", "", {}, "has nothing to show; not shown"},
        {"not an object", R"([1])", false, "", "", {}, "is not a JSON object; not shown"},
        {"text that is no text", R"({"text":5,"action":"link","value":"v"})", true, "", "", {"Open link v"},
         "\"text\" is not text; left out"},
        {"buttons that are no list", R"({"text":"x","buttons":{"name":"Go"}})", true, "", "x", {},
         "\"buttons\" is not a list; left out"},
        {"a button without an action", R"({"buttons":[{"name":"x"},7,{"name":"y","action":"link","value":"v"}]})",
         true, "", "", {"y link v"}, "a button without an action; left out"},
        {"five buttons", R"({"buttons":[{"name":"1","action":"a"},{"name":"2","action":"a"},{"name":"3","action":"a"},)"
                         R"({"name":"4","action":"a"},{"name":"5","action":"a"}]})",
         true, "", "", {"1 a ", "2 a ", "3 a ", "4 a "}, "5 buttons; the first 4 are shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::JsonDocument document;
        document.Parse(c.json);
        ASSERT_FALSE(document.HasParseError());
        // Made anew for each case, so no button or text carries over from the one before.
        ImageMessage message;
        bool shown = false;
        const std::string logged = logOf([&] { shown = ImageMessage::fromAnswer(document, kFolder, &message); });
        EXPECT_EQ(shown, c.shown);
        // An empty string means the output must be wholly empty: a sound message is accepted
        // without a word.
        if (*c.logged) {
            EXPECT_NE(logged.find(std::string("ImageMessage::fromAnswer error: ")), std::string::npos) << logged;
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged, "");
        }
        // What a refused message holds is not specified, so its fields are not compared.
        if (!c.shown) continue;
        EXPECT_EQ(message.picturePath, c.picture);
        EXPECT_EQ(message.text, c.text);
        EXPECT_EQ(buttonsOf(message), c.buttons);
    }
}

TEST(ImageMessage, PictureIsDecodedWhenFetched) {
    kit::TemporaryFolders folders;
    // 8 x 4 pixels of four bytes, 128 bytes in all. Only the size is checked after decoding, so
    // the colour does not matter.
    const std::vector<std::uint8_t> red(8 * 4 * 4, 0xFF);
    ASSERT_TRUE(kit::writePng(folders.base() + "red.png", red.data(), 8, 4));
    kit::JsonDocument document;
    document.Parse(R"({"image":"red.png"})");
    ImageMessage message;
    ASSERT_TRUE(ImageMessage::fromAnswer(document, folders.base(), &message));
    EXPECT_EQ(message.picture, nullptr) << "not before it is fetched";
    ASSERT_TRUE(message.fetchResources());
    ASSERT_NE(message.picture, nullptr);
    EXPECT_EQ(message.picture->getWidth(), 8);
    EXPECT_EQ(message.picture->getHeight(), 4);

    ImageMessage without;
    without.text = "no picture";
    EXPECT_TRUE(without.fetchResources()) << "nothing to fetch";
}

// Counts the opens and reads of the files it watches (by their inodes, so
// through any name).
class OpenWatch {
public:
    // Non-blocking, so that take() returns when no event is waiting. If inotify_init1 fails, the
    // descriptor is -1 and each inotify_add_watch fails too, which the EXPECT reports.
    explicit OpenWatch(const std::vector<std::string>& paths) : _fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::string& path : paths) EXPECT_GE(::inotify_add_watch(_fd, path.c_str(), IN_OPEN | IN_ACCESS), 0);
    }
    ~OpenWatch() { ::close(_fd); }
    // What was seen since the last call.
    int take() {
        // A lower bound, because inotify merges identical events that follow each other unread.
        // Callers should only compare it with zero.
        int seen = 0;
        // The buffer is read as inotify_event records, so it needs their alignment; the kernel
        // pads names so that later records keep it.
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        // A read returns whole events only, and fails with EAGAIN once the queue is empty, which
        // ends the loop.
        while ((got = ::read(_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got; ++seen) {
                // Records vary in length: a header of 16 bytes, then len bytes of name. A watch on
                // a file itself gives no name, so 48 bytes read count as 3 events.
                at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len;
            }
        }
        return seen;
    }

private:
    int _fd;
};

// The message {"image": <imageJson>}, fetched; false when it is not shown.
bool fetched(const std::string& imageJson, const std::string& folder, ImageMessage* message) {
    kit::JsonDocument document;
    document.Parse(("{\"image\":" + imageJson + "}").c_str());
    EXPECT_FALSE(document.HasParseError()) << imageJson;
    // A name refused by fromAnswer never reaches fetchResources.
    return ImageMessage::fromAnswer(document, folder, message) && message->fetchResources();
}

TEST(ImageMessage, PictureNamedFromOutsideIsReadOnlyAsAFileOfItsFolder) {
    kit::TemporaryFolders folders;
    const std::string answers = folders.documents();
    const std::string outside = folders.base() + "outside/";
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    const std::string system = outside + "passwd";
    const std::string picture = outside + "private.png";
    ASSERT_TRUE(testsupport::writeFile(system, "root:x:0:0:root:/root:/bin/bash\n"));
    const std::vector<std::uint8_t> red(8 * 4 * 4, 0xFF);
    ASSERT_TRUE(kit::writePng(picture, red.data(), 8, 4));
    ASSERT_TRUE(kit::writePng(answers + "sale.png", red.data(), 8, 4));
    ASSERT_EQ(::symlink(system.c_str(), (answers + "system.png").c_str()), 0);
    ASSERT_EQ(::symlink(picture.c_str(), (answers + "elsewhere.png").c_str()), 0);
    // A hard link looks like a regular file, unlike a symbolic one; a link count above one is what
    // marks it. Both folders must be on one file system for this call to succeed.
    ASSERT_EQ(::link(picture.c_str(), (answers + "hard.png").c_str()), 0);
    // Opening a FIFO for reading normally waits for a writer, so a plain open would hang the test
    // here.
    ASSERT_EQ(::mkfifo((answers + "pipe.png").c_str(), 0600), 0);

    const struct {
        const char* what;
        const char* image;  // as JSON
        std::string logged;
    } cases[] = {
        {"a link to a file outside", R"("system.png")",
         answers + "system.png is a link, not a file of its folder's own; the message is not shown"},
        {"a link to a picture outside", R"("elsewhere.png")",
         answers + "elsewhere.png is a link, not a file of its folder's own; the message is not shown"},
        {"a hard link to a picture outside", R"("hard.png")",
         answers + "hard.png is a link, not a file of its folder's own; the message is not shown"},
        {"a FIFO", R"("pipe.png")", answers + "pipe.png is not a regular file; the message is not shown"},
        {"a name with a NUL", R"("sale.png\u0000/../../outside/private.png")",
         R"(the picture "sale.png\u0000/../../outside/private.png" is not a plain file name; not shown)"},
    };
    // Made after the files are written, since writing them opens them and would be counted.
    OpenWatch watch({system, picture});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageMessage message;
        // Starts as the opposite of what is expected, so the case cannot pass unless the call sets
        // it.
        bool shown = true;
        const std::string logged = logOf([&] { shown = fetched(c.image, answers, &message); });
        EXPECT_FALSE(shown);
        EXPECT_EQ(message.picture, nullptr);
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        // take() empties the queue, so an open is charged to the case that caused it.
        EXPECT_EQ(watch.take(), 0) << "a file outside was opened";
    }

    ImageMessage own;
    EXPECT_TRUE(fetched(R"("sale.png")", answers, &own)) << "the folder's own picture";
    std::string bytes;
    // Reads the outside picture on purpose: without an event here, the zeros above would prove
    // nothing.
    ASSERT_EQ(kit::readWholeFile(picture, 1 << 20, bytes), kit::WholeFileRead::Ok);
    EXPECT_GT(watch.take(), 0) << "the watch sees an open";
}

// A PNG of the size whose pixels are all the first of a two-colour palette:
// a file of a few kilobytes that decodes to width x height x 3 bytes. Rows
// are written one at a time, so making it takes no memory of its size.
void writePalettePng(const std::string& path, std::uint32_t width, std::uint32_t height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. png and info are set before setjmp and not
    // changed after it, so they are still valid to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        FAIL() << "libpng could not write " << path;
    }
    png_init_io(png, file);
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // The largest case passes 112.5 million bytes of rows through the compressor, so the fastest
    // level is used.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{30, 60, 90}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    // One bit a pixel, rounded up to whole bytes: 4097 pixels need 513, where plain division would
    // give 512. Zero bits select the first palette colour.
    std::vector<png_byte> row((width + 7) / 8, 0);
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(ImageMessage, PictureLargerThan4096PixelsASideIsRefusedBeforeItIsDecoded) {
    kit::TemporaryFolders folders;
    // The refused first: the peak below is the process's high-water mark.
    const struct {
        std::uint32_t width, height;
        bool shown;
    } cases[] = {
        {30000, 30000, false}, {9000, 9000, false}, {4097, 16, false}, {16, 4097, false},
        {300, 200, true},      {4096, 4096, true},
    };
    // A negative result turns the memory check below off.
    const long long peakBefore = testsupport::peakMappedBytes();
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        SCOPED_TRACE(name);
        writePalettePng(folders.documents() + name, c.width, c.height);
        ImageMessage message;
        bool shown = !c.shown;
        const std::string logged = logOf([&] { shown = fetched("\"" + name + "\"", folders.documents(), &message); });
        EXPECT_EQ(shown, c.shown) << logged;
        if (c.shown) {
            ASSERT_NE(message.picture, nullptr);
            EXPECT_EQ(message.picture->getWidth(), int(c.width));
            EXPECT_EQ(message.picture->getHeight(), int(c.height));
            // An accepted picture is really decoded, about 50 million bytes at 4096 x 4096, so the
            // memory limit does not apply to it.
            continue;
        }
        EXPECT_EQ(message.picture, nullptr);
        const std::string expected = "ImageMessage::fetchResources error: the picture " + folders.documents() + name +
                                     " is " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                     " pixels, more than 4096 a side; the message is not shown";
        EXPECT_NE(logged.find(expected), std::string::npos) << logged;
        // "ImageMessage::" does not contain "Image::", so the refusal's own line does not match.
        EXPECT_EQ(logged.find("Image::"), std::string::npos) << "no decoder ran: " << logged;
        if (peakBefore >= 0) {
            // The file is read whole (a few hundred kilobytes at most); no
            // pixel buffer is made.
            EXPECT_LE(testsupport::peakMappedBytes(), std::max<long long>(peakBefore, 16ll << 20));
        }
    }
}

}  // namespace
