// Bitmap fonts: the .fnt reader in both forms (tables of text lines and of
// damaged binary files), the shared configuration cache, kerning, the glyph
// definitions of plain and rotated page images, the atlas's failures (no
// characters, no line height, missing page), damaged files cut and flipped
// the way the fuzzer feeds them, and bitmap-font labels: shared fonts,
// unknown characters, font sizes and shrinking, fonts in sprite frames, and
// one drawn headless and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/Director.h"
#include "fuzz/FntFuzzInput.h"
#include "kit/TemporaryFolders.h"
#include "nodes/BMFontConfiguration.h"
#include "nodes/FontFNT.h"
#include "nodes/LabelTestSupport.h"
#include "renderer/SpriteFrameCache.h"
#include "support/FileTestSupport.h"

using namespace mosaic;

namespace {

// The trailing slash matters, because file names are appended to this folder directly.
const std::string FIXTURES = std::string(MOSAIC_SOURCE_DIR) + "/tests/fixtures/fonts/";
const std::string TEXT_FNT = FIXTURES + "bitmap.fnt";
const std::string BINARY_FNT = FIXTURES + "bitmap-binary.fnt";

// Joins folder and name without a separator, so base() has to end in one. Binary mode keeps zero
// bytes and "\r\n" as given. The stream is a temporary that closes at the end of its statement, so
// the bytes have been handed to the file before the path is returned.
std::string writeFile(const kit::TemporaryFolders& folders, const std::string& name, const std::string& bytes) {
    const std::string path = folders.base() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// A parsed configuration (the caller releases it), or null when refused.
BMFontConfiguration* parse(const std::string& path) {
    // Calls initWithFile on a new object instead of going through create(), so the result is not
    // the shared one from the cache and each successful parse must be matched by a release(). A
    // refused object is released here, which leaves the caller nothing to free.
    auto* configuration = new BMFontConfiguration();
    if (configuration->initWithFile(path)) return configuration;
    configuration->release();
    return nullptr;
}

// --- Binary files built by hand ---

void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
// Low half first, so that with put16 all four bytes run from lowest to highest: 65 becomes 41 00
// 00 00.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// A block is one type byte, four size bytes and the data. The size counts the data without these
// five leading bytes, so block(9, "xyz") is eight bytes long and states 3.
std::string block(int type, const std::string& data) {
    std::string out(1, char(type));
    put32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}
// The zero fill puts each field at its offset: size at 0, the four paddings at 7 to 10, the name
// from 14. With "Face" and its closing zero the data is 19 bytes.
std::string infoBlock(unsigned size) {
    std::string data;
    put16(data, size);
    // Filled by count, since appending a literal of zeros would stop at the first one and add
    // nothing.
    data += std::string(5, '\0');
    // Appended as a C string, which works because none of the four values is zero; a zero padding
    // here would cut the rest off and shift the name.
    data += "\x01\x02\x03\x04";  // padding top, right, bottom, left
    data += std::string(3, '\0');
    data += "Face";
    data += '\0';
    return block(1, data);
}
// Two bytes of line height and thirteen zeros make 15 bytes of data.
std::string commonBlock(unsigned lineHeight) {
    std::string data;
    put16(data, lineHeight);
    data += std::string(13, '\0');
    return block(2, data);
}
// One character takes 20 bytes: four for the id, two for each of the seven numbers and two single
// bytes at the end. The reader finds the next record by this length, so a field added or dropped
// here would shift all that follow.
std::string charRecord(std::uint32_t id, unsigned x, unsigned y, unsigned w, unsigned h, int xo, int yo,
                       int adv) {
    std::string r;
    put32(r, id);
    for (unsigned v : {x, y, w, h}) put16(r, v);
    // Negative offsets are stored in two's complement: -1 is masked to 65535 and written as FF FF,
    // which the reader has to turn back into -1.
    for (int v : {xo, yo, adv}) put16(r, static_cast<unsigned>(v) & 0xFFFF);
    r += '\0';
    r += '\x0F';
    return r;
}
// Ten bytes: two ids of four bytes and a signed amount of two, where -2 is written as FE FF.
std::string kerningRecord(std::uint32_t first, std::uint32_t second, int amount) {
    std::string r;
    put32(r, first);
    put32(r, second);
    put16(r, static_cast<unsigned>(amount) & 0xFFFF);
    return r;
}
// The smallest complete font the tests share: 'A' (65), 'V' (86) and one kerning pair, A before V.
// The explicit lengths 4 and 9 fix how many bytes are taken, the 9 including the zero that ends
// the page name. The kerning block must stay last and 15 bytes long, because the cut cases in
// BinaryFilesAreReadOrRefusedWhole count back from the end.
std::string goodBinary() {
    return std::string("BMF\x03", 4) + infoBlock(32) + commonBlock(40) + block(3, std::string("page.png\0", 9)) +
           block(4, charRecord(65, 1, 2, 10, 12, -1, 3, 11) + charRecord(86, 20, 2, 9, 12, 0, 3, 10)) +
           block(5, kerningRecord(65, 86, -2));
}

}  // namespace

// --- Text form ---

TEST(BMFontConfiguration, TextLinesReadAsTheirKindSays) {
    kit::TemporaryFolders folders;
    ASSERT_FALSE(folders.base().empty());
    // Put before each case's body, so the size, line height, paddings and page checked in the loop
    // are the same for all cases and show that no body line disturbs them.
    const std::string header =
        "info face=\"F\" size=32 bold=0 padding=1,2,3,4 spacing=1,1\n"
        "common lineHeight=40 base=30 scaleW=64 scaleH=64 pages=1\n"
        "page id=0 file=\"page.png\"\n";
    struct Case {
        const char* name;
        std::string body;
        std::size_t characters;
        int kerningAV;  // 0 when absent
    };
    // "chars count" and "kernings count" begin with the words "char" and "kerning", so a reader
    // that compared only the start of a line would take them for definitions. The two lines for id
    // 66 count as one character because the second takes the place of the first.
    const Case cases[] = {
        {"count line is no character", "chars count=2\nchar id=65 x=1 y=2 width=10 height=12 xoffset=-1 "
                                       "yoffset=3 xadvance=11 page=0\n", 1, 0},
        // A file whose last line lost its newline keeps that line.
        {"last line without newline", "char id=65 x=1 y=2 width=10 height=12 xoffset=0 yoffset=0 xadvance=11\n"
                                      "kerning first=65 second=86 amount=-2", 1, -2},
        {"windows line ends", "char id=65 x=1 y=2 width=10 height=12 xoffset=0 yoffset=0 xadvance=11\r\n"
                              "kerning first=65 second=86 amount=-3\r\n", 1, -3},
        {"unknown lines are ignored", "kernings count=1\nsomething else=1\n", 0, 0},
        {"a character without id is skipped", "char x=1 y=2 width=3 height=4\n", 0, 0},
        {"kerning missing its amount is skipped", "kerning first=65 second=86\n", 0, 0},
        {"a later definition replaces", "char id=66 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"
                                        "char id=66 x=5 y=6 width=7 height=8 xoffset=0 yoffset=0 xadvance=9\n",
         1, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(folders, "t" + std::to_string(index++) + ".fnt", header + c.body);
        BMFontConfiguration* configuration = parse(path);
        ASSERT_NE(configuration, nullptr);
        EXPECT_EQ(configuration->fontSize, 32);
        EXPECT_EQ(configuration->commonHeight, 40);
        EXPECT_EQ(configuration->padding.top, 1);
        EXPECT_EQ(configuration->padding.right, 2);
        EXPECT_EQ(configuration->padding.bottom, 3);
        EXPECT_EQ(configuration->padding.left, 4);
        // The file gives a bare page name; the reader puts the folder of the .fnt file before it.
        EXPECT_EQ(configuration->atlasName, folders.base() + "page.png");
        EXPECT_EQ(configuration->characterSet->size(), c.characters);
        const auto& kerning = configuration->kerningDictionary;
        // Looked up with find, so that a missing pair can be compared as 0 and the lookup adds no
        // entry to the dictionary.
        auto it = kerning.find(BMFontConfiguration::kerningKey(65, 86));
        EXPECT_EQ(it == kerning.end() ? 0 : it->second, c.kerningAV);
        configuration->release();
    }
}

TEST(BMFontConfiguration, CharacterLineFieldsAreReadInOrder) {
    kit::TemporaryFolders folders;
    const std::string path = writeFile(
        folders, "c.fnt",
        "char id=233 x=5 y=6 width=7 height=8 xoffset=-2 yoffset=3 xadvance=9 page=0 chnl=15\n");
    BMFontConfiguration* configuration = parse(path);
    ASSERT_NE(configuration, nullptr);
    // at() throws when the id is missing, which fails the test instead of creating an empty entry.
    // The reference points into the configuration, so release() has to come after its last use.
    const BMFontDef& def = configuration->fontDefDictionary.at(233);
    EXPECT_EQ(def.charID, 233u);
    EXPECT_EQ(def.rect, Rect(5, 6, 7, 8));
    EXPECT_EQ(def.xOffset, -2);
    EXPECT_EQ(def.yOffset, 3);
    EXPECT_EQ(def.xAdvance, 9);
    configuration->release();
}

// Numbers a page cannot have (infinite, not a number, negative, larger than
// the binary form's fields) refuse their line, not the file: the fuzzer's
// "charid=1width=inf" once reached a float-to-integer conversion.
TEST(BMFontConfiguration, NumbersOutOfRangeOrNotFiniteRefuseTheirLine) {
    kit::TemporaryFolders folders;
    ASSERT_FALSE(folders.base().empty());
    const std::string header =
        "info face=\"F\" size=32 bold=0 padding=1,2,3,4 spacing=1,1\n"
        "common lineHeight=40 base=30 scaleW=64 scaleH=64 pages=1\n";
    // Written after the bad line: finding 66 in the result shows that reading went on past the
    // refused line.
    const std::string goodCharacter = "char id=66 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n";
    // Most values lie just or far outside a field of the binary form: 70000 is above 65535, -40000
    // below -32768, 40000 above 32767, 4294967296 is one more than 32 bits hold and 256 one more
    // than a byte. The bad characters use id 1 and the bad pairs 65 and 86, so none can be
    // mistaken for the good character.
    const char* lines[] = {
        "charid=1width=inf",
        "char id=1 x=0 y=0 width=nan height=4 xoffset=0 yoffset=0 xadvance=1",
        "char id=1 x=-1 y=0 width=3 height=4 xoffset=0 yoffset=0 xadvance=1",
        "char id=1 x=0 y=70000 width=3 height=4 xoffset=0 yoffset=0 xadvance=1",
        "char id=1 x=0 y=0 width=3 height=1e30 xoffset=0 yoffset=0 xadvance=1",
        "char id=1 x=0 y=0 width=3 height=-inf xoffset=0 yoffset=0 xadvance=1",
        "char id=1 x=0 y=0 width=3 height=4 xoffset=-40000 yoffset=0 xadvance=1",
        "char id=1 x=0 y=0 width=3 height=4 xoffset=0 yoffset=0 xadvance=99999999999999999999",
        "char id=-1 x=0 y=0 width=3 height=4 xoffset=0 yoffset=0 xadvance=1",
        "char id=4294967296 x=0 y=0 width=3 height=4 xoffset=0 yoffset=0 xadvance=1",
        "kerning first=65 second=86 amount=40000",
        "kerning first=-65 second=86 amount=-2",
        "common lineHeight=99999999999",
        "info face=\"F\" size=1000000 padding=1,2,3,4",
        "info face=\"F\" size=32 padding=1,2,3,256",
    };
    int index = 0;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::string path =
            writeFile(folders, "r" + std::to_string(index++) + ".fnt", header + line + "\n" + goodCharacter);
        BMFontConfiguration* configuration = parse(path);
        ASSERT_NE(configuration, nullptr);
        EXPECT_EQ(*configuration->characterSet, BMFontConfiguration::CharacterSet({66}));
        EXPECT_EQ(configuration->fontDefDictionary.count(1), 0u);
        EXPECT_TRUE(configuration->kerningDictionary.empty());
        // The bad "info" and "common" lines repeat lines already read from the header, so the
        // earlier values must survive. In "1,2,3,256" the bad number is the fourth, the left
        // padding, which therefore has to remain 4.
        EXPECT_EQ(configuration->fontSize, 32);
        EXPECT_EQ(configuration->commonHeight, 40);
        EXPECT_EQ(configuration->padding.left, 4);
        configuration->release();
    }
}

// Both fixtures describe the same font, so the binary reader is checked against the text reader
// field by field. A change to one fixture has to be made in the other as well.
TEST(BMFontConfiguration, TextAndBinaryFormsOfTheTestFontAgree) {
    BMFontConfiguration* text = parse(TEXT_FNT);
    BMFontConfiguration* binary = parse(BINARY_FNT);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(text->fontSize, 24);
    // The codes 32 to 126, which is 126 - 32 + 1 = 95.
    EXPECT_EQ(text->characterSet->size(), 95u);  // printable ASCII
    EXPECT_EQ(text->atlasName, FIXTURES + "bitmap.png");
    EXPECT_EQ(binary->atlasName, text->atlasName);
    EXPECT_EQ(binary->fontSize, text->fontSize);
    EXPECT_EQ(binary->commonHeight, text->commonHeight);
    EXPECT_EQ(binary->padding.top, 1);
    EXPECT_EQ(binary->padding.left, 4);
    EXPECT_EQ(*binary->characterSet, *text->characterSet);
    EXPECT_EQ(binary->kerningDictionary, text->kerningDictionary);
    // Two empty dictionaries would also be equal, so this makes sure that the comparison above had
    // pairs to compare.
    EXPECT_FALSE(text->kerningDictionary.empty());
    for (const auto& entry : text->fontDefDictionary) {
        const BMFontDef& a = entry.second;
        const BMFontDef& b = binary->fontDefDictionary.at(entry.first);
        EXPECT_EQ(a.rect, b.rect) << entry.first;
        EXPECT_EQ(a.xOffset, b.xOffset) << entry.first;
        EXPECT_EQ(a.yOffset, b.yOffset) << entry.first;
        EXPECT_EQ(a.xAdvance, b.xAdvance) << entry.first;
    }
    text->release();
    binary->release();
}

// --- Binary form ---

TEST(BMFontConfiguration, BinaryFilesAreReadOrRefusedWhole) {
    kit::TemporaryFolders folders;
    const std::string good = goodBinary();
    const std::string header("BMF\x03", 4);
    // For a file that should be refused, characters is 0 and is not looked at, since there is no
    // configuration to count in.
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
        std::size_t characters;
    };
    // The cuts rely on the last block of goodBinary() being 5 + 10 bytes: 13 bytes less leave two
    // of its five header bytes, 3 bytes less leave seven of its ten data bytes. The oversized
    // block states 0x7FFFFFFF bytes where 20 follow. A block of 23 bytes holds one whole record,
    // and its last three bytes are passed over without refusing the file.
    const Case cases[] = {
        {"whole file", good, true, 2},
        {"exactly the header", header, true, 0},
        {"unknown block skipped", header + block(9, "xyz") + commonBlock(8), true, 0},
        {"chars block with a partial record", header + block(4, charRecord(65, 0, 0, 1, 1, 0, 0, 1) + "abc"), true,
         1},
        {"no version byte", "BMF", false, 0},
        {"cut inside a block header", good.substr(0, good.size() - 13), false, 0},
        {"cut inside the last block", good.substr(0, good.size() - 3), false, 0},
        {"bytes left that form no block", good + "xy", false, 0},
        {"block size past the end", header + std::string("\x04\xFF\xFF\xFF\x7F", 5) + charRecord(65, 0, 0, 1, 1, 0,
                                                                                                   0, 1),
         false, 0},
        {"short info block", header + block(1, "abc"), false, 0},
        {"short common block", header + block(2, "a"), false, 0},
        {"page name without its end", header + block(3, "page.png"), false, 0},
        {"first byte zero", std::string("\0BMF", 4), false, 0},
        {"empty file", "", false, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(folders, "b" + std::to_string(index++) + ".fnt", c.bytes);
        BMFontConfiguration* configuration = parse(path);
        // An expectation and not an assertion, so one wrong case does not hide those after it; the
        // next line then keeps a null result from being used.
        EXPECT_EQ(configuration != nullptr, c.parses);
        if (!configuration) continue;
        EXPECT_EQ(configuration->characterSet->size(), c.characters);
        configuration->release();
    }
}

// The expected numbers are the arguments given in goodBinary(). The negative ones matter most: -1
// and -2 were written as 65535 and 65534 and come back right only if the two bytes are read as
// signed.
TEST(BMFontConfiguration, BinaryBlocksFillTheConfiguration) {
    kit::TemporaryFolders folders;
    BMFontConfiguration* configuration = parse(writeFile(folders, "g.fnt", goodBinary()));
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->fontSize, 32);
    EXPECT_EQ(configuration->commonHeight, 40);
    EXPECT_EQ(configuration->padding.top, 1);
    EXPECT_EQ(configuration->padding.right, 2);
    EXPECT_EQ(configuration->padding.bottom, 3);
    EXPECT_EQ(configuration->padding.left, 4);
    EXPECT_EQ(configuration->atlasName, folders.base() + "page.png");
    const BMFontDef& a = configuration->fontDefDictionary.at(65);
    EXPECT_EQ(a.rect, Rect(1, 2, 10, 12));
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(configuration->kerningDictionary.at(BMFontConfiguration::kerningKey(65, 86)), -2);
    configuration->release();
}

// The cache sizes are compared as absolute numbers, so the cache must be empty when this test
// starts, and the test leaves it empty. A file that cannot be read adds no entry, which keeps the
// size at 1.
TEST(BMFontConfiguration, CacheSharesOneConfigurationPerFile) {
    BMFontConfiguration* first = BMFontConfiguration::create(TEXT_FNT);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BMFontConfiguration::create(TEXT_FNT), first);
    EXPECT_EQ(BMFontConfiguration::getCacheSize(), 1u);
    EXPECT_EQ(BMFontConfiguration::create(FIXTURES + "missing.fnt"), nullptr);
    EXPECT_EQ(BMFontConfiguration::getCacheSize(), 1u);
    FontFNT::deleteConfigurationCache();
    EXPECT_EQ(BMFontConfiguration::getCacheSize(), 0u);
    // Releases what the current pool still holds from this test. The pointer in first must not be
    // used after this.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

// --- Damaged files ---

TEST(BMFontConfiguration, DamagedFilesAreRefusedOrReadWithinTheirBytes) {
    kit::TemporaryFolders folders;
    const std::string path = folders.base() + "damaged.fnt";
    for (const std::string& source : {BINARY_FNT, TEXT_FNT}) {
        SCOPED_TRACE(source);
        const std::string bytes = testsupport::readFile(source);
        // Also guards the flips below, which index the first 64 bytes without a further check.
        ASSERT_GT(bytes.size(), 100u);
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        // The step grows with the length: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on.
        // The short cuts, which end in the headers, are thus tried closely without one run for
        // each byte of the file.
        for (std::size_t length = 0; length < data.size(); length += 1 + length / 8) {
            // The result is not looked at, because a damaged file may be refused or read; the
            // point is that either ends without a crash.
            fntfuzz::exerciseFnt(path, data.data(), length);
        }
        // A fixed start makes the same bytes change in each run, so a failure can be repeated. The
        // 32-bit product wraps, which is defined for unsigned numbers.
        std::uint32_t state = 2024;
        for (int i = 0; i < 200; ++i) {
            std::vector<std::uint8_t> flipped = data;
            // The position comes from the low bits and the new value from the top byte. The low
            // six bits of this sequence run through all 64 values before they repeat, so the first
            // 64 rounds touch each of the first 64 bytes once.
            state = state * 1664525u + 1013904223u;
            // The first blocks densely, the rest sparsely.
            const std::size_t at = i < 100 ? state % 64 : state % flipped.size();
            flipped[at] = static_cast<std::uint8_t>(state >> 24);
            fntfuzz::exerciseFnt(path, flipped.data(), flipped.size());
        }
    }
    // The binary file cut exactly after its header reads as an empty font.
    const std::uint8_t header[] = {'B', 'M', 'F', 3};
    EXPECT_TRUE(fntfuzz::exerciseFnt(path, header, sizeof header));
    EXPECT_EQ(BMFontConfiguration::getCacheSize(), 0u);
}

// --- The font and its atlas ---

namespace {

// Adds nothing to LabelTest but a name of its own for this group of tests.
class BitmapFont : public labeltest::LabelTest {};

}  // namespace

// The result has one entry per character, holding the kerning between it and the one before, so
// the first is 0. For "AV" that is 0 and -2. Pairs are ordered: the file has A before V, so V
// before A in "VAA" gives 0. The caller owns the array and frees it with delete[]; empty text
// gives null and a count of 0.
TEST_F(BitmapFont, KerningOfAPairComesFromTheFile) {
    kit::TemporaryFolders folders;
    FontFNT* font = FontFNT::create(writeFile(folders, "k.fnt", goodBinary()));
    ASSERT_NE(font, nullptr);
    // Starts at a value no text can give, so the check below shows that the call has set it.
    int count = -1;
    int* kerning = font->getHorizontalKerningForText(U"AV", count);
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], -2);
    delete[] kerning;
    kerning = font->getHorizontalKerningForText(U"VAA", count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(kerning[1], 0);
    EXPECT_EQ(kerning[2], 0);
    delete[] kerning;
    EXPECT_EQ(font->getHorizontalKerningForText(U"", count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(font->getOriginalFontSize(), 32);
}

TEST_F(BitmapFont, GlyphsLieInTheImageRectangleEvenWhenRotated) {
    kit::TemporaryFolders folders;
    // The page is looked for beside the .fnt file, so the image has to be copied into the
    // temporary folder.
    writeFile(folders, "bitmap.png", testsupport::readFile(FIXTURES + "bitmap.png"));
    const std::string path =
        writeFile(folders, "r.fnt",
                  "info face=\"F\" size=20\ncommon lineHeight=22\npage id=0 file=\"bitmap.png\"\n"
                  "char id=65 x=5 y=7 width=9 height=12 xoffset=1 yoffset=2 xadvance=10\n"
                  "char id=70000 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n");
    struct Case {
        bool rotated;
        float u, v;
    };
    // The rectangle is 50 wide and 100 high before turning. Upright, the glyph at (5, 7) is moved
    // by the origin to (15, 27). Turned, the distance from the glyph's lower edge to the bottom of
    // the rectangle, 100 - 7 - 12 = 81, becomes the way across, so U is 10 + 81 = 91, and x
    // becomes the way down, so V is 20 + 5 = 25. Width and height are still given unturned, as 9
    // and 12.
    for (const Case& c : {Case{false, 10 + 5, 20 + 7}, Case{true, 10 + 100 - 7 - 12, 20 + 5}}) {
        SCOPED_TRACE(c.rotated);
        FontFNT* font = FontFNT::create(path, Rect(10, 20, 50, 100), c.rotated);
        ASSERT_NE(font, nullptr);
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(atlas, nullptr);
        GlyphDefinition d;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'A', d));
        EXPECT_FLOAT_EQ(d.U, c.u);
        EXPECT_FLOAT_EQ(d.V, c.v);
        EXPECT_FLOAT_EQ(d.width, 9.0f);
        EXPECT_FLOAT_EQ(d.height, 12.0f);
        EXPECT_FLOAT_EQ(d.offsetX, 1.0f);
        EXPECT_FLOAT_EQ(d.offsetY, 2.0f);
        EXPECT_EQ(d.xAdvance, 10);
        EXPECT_EQ(d.rotated, c.rotated);
        EXPECT_FLOAT_EQ(atlas->getLineHeight(), 22.0f);
        // Codes beyond 16 bits are left out.
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(char32_t(70000), d));
        EXPECT_NE(atlas->getTexture(0), nullptr);
        // createFontAtlas hands over a reference that the caller has to give back.
        atlas->release();
    }
}

TEST_F(BitmapFont, AtlasNeedsCharactersALineHeightAndItsPage) {
    kit::TemporaryFolders folders;
    writeFile(folders, "bitmap.png", testsupport::readFile(FIXTURES + "bitmap.png"));
    const std::string character = "char id=65 x=1 y=1 width=4 height=4 xoffset=0 yoffset=0 xadvance=5\n";
    const std::string page = "page id=0 file=\"bitmap.png\"\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // The complete file makes an atlas: each case lacks one part of it.
    ASSERT_NE(FontAtlasCache::atlasForBMFont(writeFile(folders, "whole.fnt", "common lineHeight=10\n" + page +
                                                                                 character)),
              nullptr);
    const Case cases[] = {
        {"no characters", "common lineHeight=10\n" + page},
        {"no line height", page + character},
        {"missing page image", "common lineHeight=10\npage id=0 file=\"nowhere.png\"\n" + character},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(folders, "a" + std::to_string(index++) + ".fnt", c.text);
        EXPECT_EQ(FontAtlasCache::atlasForBMFont(path), nullptr);
        EXPECT_EQ(Label::createWithBMFont(path, "A"), nullptr);
        // Begins with a working TrueType font, so that SYSTEM_FONT below shows that a failed
        // change drops the old font and does not keep it.
        Label* label = Label::createWithTrueTypeFont("x", labeltest::fontPath("GameSansHeavy.ttf"), 12.0f);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->setBitmapFontFile(path));
        EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
    }
    // The number holds because failed fonts leave no atlas behind and the three labels, with the
    // same TrueType file and size, share one.
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 2u);  // the whole file's and the TrueType one
}

// --- Labels ---

TEST_F(BitmapFont, LabelsOnOneFileShareTheConfigurationAndTheAtlas) {
    Label* a = Label::createWithBMFont(TEXT_FNT, "AV");
    Label* b = Label::createWithBMFont(TEXT_FNT, "To");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getFontKind(), Label::FontKind::BITMAP_FONT);
    EXPECT_EQ(a->getFontAtlas(), b->getFontAtlas());
    EXPECT_EQ(BMFontConfiguration::getCacheSize(), 1u);
    // The binary form is a font of its own.
    Label* c = Label::createWithBMFont(BINARY_FNT, "AV");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->getFontAtlas(), a->getFontAtlas());
    EXPECT_EQ(BMFontConfiguration::getCacheSize(), 2u);
    // Both forms lay the text out alike.
    EXPECT_EQ(a->getContentSize(), c->getContentSize());
}

TEST_F(BitmapFont, UnknownCharactersTakeNoPlaceAndDrawNothing) {
    // The escape takes exactly four hexadecimal digits, so the B after it is a letter of the text.
    // The unknown character keeps its index, which is why B is letter 2 and not 1.
    Label* label = Label::createWithBMFont(TEXT_FNT, "A\u4E2DB");
    ASSERT_NE(label, nullptr);
    Label* plain = Label::createWithBMFont(TEXT_FNT, "AB");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(label->getLetter(0), nullptr);
    EXPECT_EQ(label->getLetter(1), nullptr);
    EXPECT_NE(label->getLetter(2), nullptr);
    EXPECT_EQ(label->getContentSize(), plain->getContentSize());
}

TEST_F(BitmapFont, AFontSizeScalesTheLetters) {
    Label* natural = Label::createWithBMFont(TEXT_FNT, "H");
    ASSERT_NE(natural, nullptr);
    Label* label = Label::create();
    ASSERT_TRUE(label->setBitmapFontFile(TEXT_FNT, 48.0f));
    label->setString("H");
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    // The file's own size is 24, so a request for 48 gives 48 / 24 = 2.
    EXPECT_FLOAT_EQ(letter->getScale(), 2.0f);
    EXPECT_NEAR(label->getContentSize().width, natural->getContentSize().width * 2.0f, 2.0f);
    EXPECT_NEAR(label->getContentSize().height, natural->getContentSize().height * 2.0f, 2.0f);
}

TEST_F(BitmapFont, LabelIsDrawnWhiteInsideItsBox) {
    Label* label = Label::createWithBMFont(TEXT_FNT, "HIH");
    ASSERT_NE(label, nullptr);
    label->setPosition(Vec2(128.0f, 128.0f));
    scene->addChild(label);
    drawFrame();
    const Rect box = label->getBoundingBox();
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
    int inside = 0, outside = 0;
    for (int row = 0; row < spritetest::SIZE; ++row) {
        for (int x = 0; x < spritetest::SIZE; ++x) {
            // Four bytes per pixel, rows stored from the top. The first byte is enough to tell
            // white letters from the dark background.
            const std::uint8_t* p = &frame[(static_cast<std::size_t>(row) * spritetest::SIZE + x) * 4];
            if (p[0] < 128) continue;
            // Rows count down from the top and the label's y counts up from the bottom, so row 0
            // is y = SIZE - 1. The box is then widened by one on each side to allow for letter
            // edges that fall between pixels.
            const float y = static_cast<float>(spritetest::SIZE - 1 - row);
            const bool in = x >= box.getMinX() - 1 && x <= box.getMaxX() + 1 && y >= box.getMinY() - 1 &&
                            y <= box.getMaxY() + 1;
            (in ? inside : outside)++;
        }
    }
    // Three capitals of a 24-pixel font: a few hundred white pixels.
    EXPECT_GT(inside, 150) << "frame saved as " << testsupport::saveFrameForTest();
    EXPECT_EQ(outside, 0) << "frame saved as " << testsupport::saveFrameForTest();
    EXPECT_GT(box.size.width, 30.0f);
}

TEST_F(BitmapFont, AFontInASpriteFrameTakesTheFramesPlace) {
    // Both frames start at (10, 20) in the image. The second is marked as turned and is 120 wide
    // and 100 high before turning.
    const std::string sheet = writeText(
        "sheet.plist", spritedemo::sheetText(spritedemo::frame2("font.png", "{{10,20},{100,120}}", false, "{0,0}",
                                                                "{100,120}") +
                                                 spritedemo::frame2("turned.png", "{{10,20},{120,100}}", true,
                                                                    "{0,0}", "{100,120}"),
                                             2));
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet, FIXTURES + "bitmap.png");
    BMFontConfiguration* configuration = BMFontConfiguration::create(TEXT_FNT);
    ASSERT_NE(configuration, nullptr);
    // Read from the configuration so that the expected places follow the fixture. The reference is
    // needed just until the table below has copied its numbers.
    const BMFontDef& a = configuration->fontDefDictionary.at('A');
    struct Case {
        const char* frame;
        float u, v;
    };
    // The same rule as for a rotated rectangle given directly: the 100 is the turned frame's
    // height before turning. A glyph at y = 7 with height 12 would get U = 10 + 100 - 7 - 12 = 91.
    const Case cases[] = {
        {"font.png", 10 + a.rect.origin.x, 20 + a.rect.origin.y},
        {"turned.png", 10 + 100 - a.rect.origin.y - a.rect.size.height, 20 + a.rect.origin.x},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Label* label = Label::create();
        ASSERT_TRUE(label->setBitmapFontFile(TEXT_FNT, c.frame));
        GlyphDefinition d;
        ASSERT_TRUE(label->getFontAtlas()->getLetterDefinitionForChar(U'A', d));
        EXPECT_FLOAT_EQ(d.U, c.u);
        EXPECT_FLOAT_EQ(d.V, c.v);
    }
    Label* label = Label::create();
    EXPECT_FALSE(label->setBitmapFontFile(TEXT_FNT, std::string("no-such-frame.png")));
    EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
}

TEST_F(BitmapFont, ShrinkingABitmapFontScalesItsLettersDown) {
    Label* label = Label::createWithBMFont(TEXT_FNT, "HELLO WORLD");
    ASSERT_NE(label, nullptr);
    // Measured before the size is limited, at scale 1. The text set later has one more character,
    // so fitting it on one line within half this width needs a scale somewhat below 0.5.
    const float natural = label->getContentSize().width;
    // Half the width and less than a line: wrapping alone cannot make it fit.
    label->setDimensions(natural / 2.0f, 20.0f);
    label->setOverflow(Label::OverflowMode::SHRINK);
    label->setString("HELLO WORLD!");
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    // The upper bound leaves a little room above one half; the lower one catches letters shrunk
    // much further than the box asks for.
    EXPECT_LT(letter->getScale(), 0.55f);
    EXPECT_GT(letter->getScale(), 0.3f);
}
