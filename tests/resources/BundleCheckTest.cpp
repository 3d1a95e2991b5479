// Holds the committed resource bundle (resources/) to what the game loads:
// the question list and its rules, four pictures per question, every sprite
// sheet, frame, texture, font and sound named in the generator's manifest,
// frames inside their pages, and the size limits. Reads the files directly
// (RapidJSON for levels.json, small readers for the plist XML and the image
// headers), so it needs none of the engine. Single-threaded.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The build passes the source folder in as a macro. The two paths below are built from this one,
// so it must be defined first.
const fs::path kSource = MOSAIC_SOURCE_DIR;
const fs::path kBundle = kSource / "resources";
const fs::path kManifest = kSource / "tools" / "make-resources.d" / "manifest.txt";

constexpr size_t kMinQuestions = 60;
constexpr size_t kLineSlots = 10;     // an answer line spans at most the ten keys of a row
constexpr size_t kMaxArtist = 28;     // "By: " + artist fits the 800-wide board at size 36
constexpr int kPicturePixels = 200;   // 100 points at the content scale factor of 2
constexpr int kMaxPage = 2048;
// 20 MiB, or 20971520 bytes; the total has to stay below it, not just reach it.
constexpr uintmax_t kMaxBundleBytes = 20u * 1024u * 1024u;

std::string readFile(const fs::path& path) {
    return testsupport::readFile(path.string());
}

// --- Manifest ---

struct Manifest {
    std::map<std::string, std::vector<std::string>> sheets;  // sheet -> frame names
    std::vector<std::string> textures, fonts, sounds, files;
};

// A heading in square brackets opens a group and the lines after it are its entries; blank lines
// and lines starting with # are skipped. A file that cannot be opened gives an empty manifest and
// no failure here, so a test that relies on it has to check for that.
Manifest readManifest() {
    Manifest m;
    std::ifstream in(kManifest);
    std::string line;
    // Points into m. Sheets added later do not move the vectors already in the map, so the pointer
    // stays valid.
    std::vector<std::string>* group = nullptr;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // For "[sheet menu]" the bracket is at 11, so ten characters are taken, "sheet menu",
            // and the six of "sheet " are cut off next to leave "menu".
            const std::string name = line.substr(1, line.find(']') - 1);
            // The subscript creates the entry at once, so a sheet without any frame lines is still
            // checked.
            if (name.rfind("sheet ", 0) == 0) group = &m.sheets[name.substr(6)];
            else if (name == "textures") group = &m.textures;
            else if (name == "fonts") group = &m.fonts;
            else if (name == "sounds") group = &m.sounds;
            else if (name == "files") group = &m.files;
            else ADD_FAILURE() << "unknown manifest group " << name;
            continue;
        }
        // Lines ahead of the first heading belong to no group and are dropped.
        if (group) group->push_back(line);
    }
    return m;
}

// --- Image headers ---

struct PixelSize {
    int width = 0, height = 0;
};

// Reads four bytes, highest first. Each goes through uint8_t because char may be signed: 0x89
// would otherwise widen to 0xFFFFFF89 and overwrite the higher bytes. The caller makes sure that
// at + 3 is inside the string.
uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// Reads up to four bytes, lowest first, by starting at the last one and shifting: C8 00 gives 0
// and then 200.
uint32_t le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
    return v;
}

// A PNG starts with its 8-byte signature, then the IHDR chunk: length at 8, name at 12, width at
// 16, height at 20. That makes 24 bytes the least that can be read. Only the header is looked at,
// so damaged pixel data passes.
std::optional<PixelSize> pngSize(const fs::path& path) {
    const std::string s = readFile(path);
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    if (s.size() < 24 || s.compare(0, 8, signature) != 0 || s.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    return PixelSize{int(be32(s, 16)), int(be32(s, 20))};
}

std::optional<PixelSize> webpSize(const fs::path& path) {
    const std::string s = readFile(path);
    // 30 bytes cover the furthest read below, three bytes from 27 or two from 28, so the branches
    // need no length checks of their own.
    if (s.size() < 30 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WEBP") != 0)
        return std::nullopt;
    const std::string chunk = s.substr(12, 4);
    // The extended header stores the canvas size less one in 24 bits each, after four bytes of
    // flags: a stored 199 means 200.
    if (chunk == "VP8X") return PixelSize{int(le(s, 24, 3)) + 1, int(le(s, 27, 3)) + 1};
    // In a lossy picture the three-byte frame tag at 20 is followed by the start code 9d 01 2a.
    // Width and height take 14 bits each; the two bits above them are a scale and are masked off.
    if (chunk == "VP8 " && uint8_t(s[23]) == 0x9d && uint8_t(s[24]) == 0x01 && uint8_t(s[25]) == 0x2a)
        return PixelSize{int(le(s, 26, 2) & 0x3fff), int(le(s, 28, 2) & 0x3fff)};
    if (chunk == "VP8L" && uint8_t(s[20]) == 0x2f) {
        // A lossless picture packs both sizes less one into consecutive 14-bit fields: 200 x 200
        // is stored as 199 + 199 * 16384 = 3260615.
        const uint32_t bits = le(s, 21, 4);
        return PixelSize{int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1};
    }
    return std::nullopt;
}

bool looksLikeMp3(const fs::path& path) {
    const std::string s = readFile(path);
    if (s.size() < 4) return false;
    if (s.compare(0, 3, "ID3") == 0) return true;
    // Without an ID3 tag the file must begin with a frame header, whose first eleven bits are set:
    // FF FB passes, since FB & E0 is E0.
    return uint8_t(s[0]) == 0xff && (uint8_t(s[1]) & 0xe0) == 0xe0;
}

bool looksLikeFont(const fs::path& path) {
    const std::string s = readFile(path);
    // These are the opening tags of TrueType and OpenType files. The first is given its length,
    // because it starts with a zero byte and would otherwise be an empty string.
    return s.size() > 12 && (s.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 || s.compare(0, 4, "OTTO") == 0 ||
                             s.compare(0, 4, "true") == 0);
}

// --- Property lists (XML), as far as sprite sheets use them ---

struct PlistValue {
    // Tells which of the fields below is filled; the others keep their defaults. Code that calls
    // find on a value that is not a dict therefore just gets null.
    enum class Type { Dict, Array, String, Integer, Real, Bool } type = Type::String;
    std::string text;  // string, integer and real values as written
    bool flag = false;
    // The children are held by pointer because the type is still incomplete here.
    std::vector<std::pair<std::string, std::shared_ptr<PlistValue>>> entries;  // dict, in file order
    std::vector<std::shared_ptr<PlistValue>> items;                            // array

    // Gives the first entry with the key, or null. The pointer belongs to the tree and is good
    // only while the tree lives.
    const PlistValue* find(const std::string& key) const {
        for (const auto& e : entries)
            if (e.first == key) return e.second.get();
        return nullptr;
    }
};

// One pass over the text with a single position that only moves forward: nextTag steps over a tag,
// textUntil over the text and its end tag, and value calls itself for nested values. A reader is
// therefore used for one read.
class PlistReader {
public:
    explicit PlistReader(std::string text) : s_(std::move(text)) {}

    std::shared_ptr<PlistValue> read() {
        while (true) {
            const std::string tag = nextTag();
            if (tag.empty()) return nullptr;
            // Tags before the plist element are passed over; without such an element the result is
            // null.
            if (tag == "plist version=\"1.0\"" || tag == "plist") return value(nextTag());
        }
    }

private:
    // The next tag's inner text, skipping declarations, comments and blanks.
    std::string nextTag() {
        // An empty result means the end of the text, and also a tag that is never closed. The
        // loops in value take it for an invalid tag and give up, so a truncated file ends in null
        // and not in an endless loop.
        while (true) {
            const size_t open = s_.find('<', pos_);
            if (open == std::string::npos) return {};
            const size_t close = s_.find('>', open);
            if (close == std::string::npos) return {};
            pos_ = close + 1;
            const std::string tag = s_.substr(open + 1, close - open - 1);
            // Leaves out the XML declaration, the document type and comments, none of which hold
            // values.
            if (!tag.empty() && (tag[0] == '?' || tag[0] == '!')) continue;
            return tag;
        }
    }

    std::string textUntil(const std::string& endTag) {
        const size_t end = s_.find("</" + endTag + ">", pos_);
        if (end == std::string::npos) return {};
        std::string raw = s_.substr(pos_, end - pos_);
        // The 3 stands for "</" and ">" around the name: "</key>" is 3 + 3 = 6 characters.
        pos_ = end + endTag.size() + 3;
        // The ampersand comes last: "&amp;lt;" must turn into the text "&lt;", and decoding the
        // ampersand first would turn it into "<".
        static const std::pair<const char*, const char*> entities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        for (const auto& [from, to] : entities)
            for (size_t at; (at = raw.find(from)) != std::string::npos;) raw.replace(at, strlen(from), to);
        return raw;
    }

    // Takes the opening tag, already consumed, and reads up to the matching end tag. An unknown
    // tag gives null, and each enclosing dict or array passes it on, so one bad value rejects the
    // whole document.
    std::shared_ptr<PlistValue> value(const std::string& tag) {
        auto v = std::make_shared<PlistValue>();
        if (tag == "dict") {
            v->type = PlistValue::Type::Dict;
            for (std::string t = nextTag(); t != "/dict"; t = nextTag()) {
                if (t != "key") return nullptr;
                // textUntil also consumes the key's end tag, so the next tag is the one that opens
                // the value.
                const std::string key = textUntil("key");
                auto child = value(nextTag());
                if (!child) return nullptr;
                v->entries.emplace_back(key, child);
            }
        } else if (tag == "array") {
            v->type = PlistValue::Type::Array;
            for (std::string t = nextTag(); t != "/array"; t = nextTag()) {
                // Unlike in a dict, the tag just read is already the item's own and is passed
                // straight on.
                auto child = value(t);
                if (!child) return nullptr;
                v->items.push_back(child);
            }
        } else if (tag == "string" || tag == "integer" || tag == "real") {
            v->type = tag == "string" ? PlistValue::Type::String
                      : tag == "integer" ? PlistValue::Type::Integer : PlistValue::Type::Real;
            v->text = textUntil(tag);
        } else if (tag == "string/") {
            v->type = PlistValue::Type::String;
        } else if (tag == "true/" || tag == "false/") {
            v->type = PlistValue::Type::Bool;
            v->flag = tag == "true/";
        } else {
            return nullptr;
        }
        return v;
    }

    std::string s_;
    size_t pos_ = 0;
};

// "{{x,y},{w,h}}" and "{w,h}", with blanks allowed around every part, as the
// engine's geometry parsers read them.
std::optional<std::vector<double>> numbersIn(const std::string& text, size_t count, const std::regex& form) {
    std::smatch m;
    if (!std::regex_match(text, m, form)) return std::nullopt;
    std::vector<double> out;
    // Starts at 1 because match 0 is the whole text.
    for (size_t i = 1; i <= count; ++i) out.push_back(std::stod(m[i]));
    return out;
}

// One number with optional decimals; no plus sign and no exponent. The decimals use a
// non-capturing group, so each number adds exactly one capture and numbersIn can count on that.
const std::string kNum = R"(\s*(-?[0-9]+(?:\.[0-9]+)?)\s*)";
const std::regex kRectForm(R"(\s*\{\s*\{)" + kNum + "," + kNum + R"(\}\s*,\s*\{)" + kNum + "," + kNum +
                           R"(\}\s*\}\s*)");
const std::regex kPairForm(R"(\s*\{)" + kNum + "," + kNum + R"(\}\s*)");

struct Frame {
    std::string name;
    double x = 0, y = 0, w = 0, h = 0;  // as placed in the page (rotated frames swap w and h)
};

struct Sheet {
    std::string name;
    std::optional<PixelSize> page;
    std::vector<Frame> frames;
    // Problems are collected, not reported, so several tests can read the sheets while only one of
    // them turns the problems into failures.
    std::vector<std::string> problems;
};

// Reads the page size and the frame list of one sheet. It carries on after a bad page or format,
// to find as much as possible in one run, and stops early only when there is no frame list to
// read. The frames are then empty, and the manifest's names show up as missing too.
Sheet readSheet(const std::string& name) {
    Sheet sheet;
    sheet.name = name;
    sheet.page = pngSize(kBundle / "sprite_frames" / (name + ".png"));
    if (!sheet.page) sheet.problems.push_back("page " + name + ".png is missing or not a PNG");
    const auto root = PlistReader(readFile(kBundle / "sprite_frames" / (name + ".plist"))).read();
    if (!root || root->type != PlistValue::Type::Dict) {
        sheet.problems.push_back(name + ".plist is missing or not a property list");
        return sheet;
    }
    const PlistValue* meta = root->find("metadata");
    const PlistValue* format = meta ? meta->find("format") : nullptr;
    // A missing or unreadable format becomes 0, which the next check refuses.
    const int version = format ? std::atoi(format->text.c_str()) : 0;
    if (version != 2 && version != 3) sheet.problems.push_back(name + ".plist: format must be 2 or 3");
    const PlistValue* size = meta ? meta->find("size") : nullptr;
    const auto declared = size ? numbersIn(size->text, 2, kPairForm) : std::nullopt;
    // The order matters: both values are looked into only after they are known to exist. A missing
    // page is therefore reported here as well.
    if (!declared || !sheet.page || int((*declared)[0]) != sheet.page->width ||
        int((*declared)[1]) != sheet.page->height)
        sheet.problems.push_back(name + ".plist: metadata size does not match the page");

    const PlistValue* frames = root->find("frames");
    if (!frames || frames->type != PlistValue::Type::Dict) {
        sheet.problems.push_back(name + ".plist has no frames");
        return sheet;
    }
    for (const auto& [frameName, dict] : frames->entries) {
        // Format 3 uses other key names than format 2.
        const char* rectKey = version == 3 ? "textureRect" : "frame";
        const char* rotatedKey = version == 3 ? "textureRotated" : "rotated";
        const PlistValue* rect = dict->find(rectKey);
        const auto r = rect ? numbersIn(rect->text, 4, kRectForm) : std::nullopt;
        if (!r) {
            sheet.problems.push_back(frameName + ": no readable " + rectKey);
            continue;
        }
        const PlistValue* rotated = dict->find(rotatedKey);
        // A frame without the rotation key counts as upright.
        const bool turned = rotated && rotated->flag;
        Frame f{frameName, (*r)[0], (*r)[1], (*r)[2], (*r)[3]};
        // The file gives the size before turning: a turned frame listed as 30 x 80 covers 80 x 30
        // pixels of the page. The bounds and overlap checks need the covered area.
        if (turned) std::swap(f.w, f.h);
        sheet.frames.push_back(f);
    }
    return sheet;
}

std::vector<Sheet> readSheets(const Manifest& manifest) {
    std::vector<Sheet> sheets;
    for (const auto& entry : manifest.sheets) sheets.push_back(readSheet(entry.first));
    return sheets;
}

// --- Answers ---

// Why the play screen could not lay out or complete this answer; empty when it can.
std::string answerProblem(std::string ans) {
    // The cast matters because toupper is undefined for negative values, which bytes above 127 can
    // be when char is signed.
    for (char& c : ans) c = char(std::toupper(uint8_t(c)));  // the play screen upper-cases byte by byte
    for (char c : ans)
        if (!(c >= 'A' && c <= 'Z') && c != ' ' && c != '^')
            return "uses a character other than A to Z, one blank and ^";
    // Splits at the first blank: "AIR^ON^THE G^STRING" gives lines of 10 and 8 positions. Without
    // a blank the first line is the whole answer.
    const size_t blank = ans.find(' ');
    std::vector<std::string> lines{ans.substr(0, blank)};
    if (blank != std::string::npos) lines.push_back(ans.substr(blank + 1));
    for (const std::string& line : lines) {
        // The first line cannot contain a blank, so this finds a second one in the rest: "TWINKLE
        // TWINKLE LITTLE" leaves "TWINKLE LITTLE".
        if (line.find(' ') != std::string::npos) return "a second blank would be a key without a letter";
        // Also refuses an empty answer and a blank at either end, since each leaves an empty line.
        // It has to come before front() and back(), which are undefined on an empty string.
        if (line.empty() || line.size() > kLineSlots) return "an answer line holds 1 to 10 positions";
        if (line.front() == '^' || line.back() == '^' || line.find("^^") != std::string::npos)
            return "a gap must stand between two letters";
    }
    // Two lines of at most ten positions never need more than the twenty keys.
    return {};
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a letter stored as C3 A9
// counts once.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += (uint8_t(c) & 0xc0) != 0x80;
    return n;
}

struct Question {
    std::string artist, ans, img;
};

std::vector<Question> readQuestions() {
    rapidjson::Document doc;
    doc.Parse(readFile(kBundle / "levels.json").c_str());
    std::vector<Question> out;
    if (doc.HasParseError() || !doc.IsArray()) {
        ADD_FAILURE() << "levels.json is not a JSON array";
        return out;
    }
    for (rapidjson::SizeType i = 0; i < doc.Size(); ++i) {
        const auto& e = doc[i];
        // IsObject comes first because looking up a member of anything else is an error in
        // RapidJSON.
        const bool ok = e.IsObject() && e.HasMember("artist") && e["artist"].IsString() && e.HasMember("ans") &&
                        e["ans"].IsString() && e.HasMember("img") && e["img"].IsString();
        if (!ok) {
            ADD_FAILURE() << "question " << i << " lacks a string artist, ans or img";
            // An empty question keeps the place, so the numbers in later messages still match
            // positions in the file.
            out.push_back({});
            continue;
        }
        out.push_back({e["artist"].GetString(), e["ans"].GetString(), e["img"].GetString()});
    }
    return out;
}

}  // namespace

// Tries the rule itself on known answers, both sides of the limits included: ten letters on each
// of two lines fit, eleven on one do not.
TEST(BundleCheck, AnswerRulesRejectWhatThePlayScreenCannotShow) {
    const struct {
        const char* ans;
        bool playable;
    } cases[] = {
        {"JINGLE BELLS", true},           {"ODE^TO^JOY", true},          {"Bingo", true},
        {"AIR^ON^THE G^STRING", true},    {"TWINKLE TWINKLE LITTLE", false},
        {"ABCDEFGHIJK", false},           {"^GAP START", false},         {"GAP^ END^", false},
        {"TWO^^GAPS", false},             {"DON'T STOP", false},         {"", false},
        {"ABCDEFGHIJ KLMNOPQRST", true}};
    for (const auto& c : cases)
        EXPECT_EQ(answerProblem(c.ans).empty(), c.playable) << '"' << c.ans << "\" " << answerProblem(c.ans);
}

TEST(BundleCheck, LevelsJsonHoldsSixLevelsOfPlayableQuestions) {
    const auto questions = readQuestions();
    EXPECT_GE(questions.size(), kMinQuestions);
    std::set<std::string> folders;
    for (size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        const std::string why = answerProblem(q.ans);
        EXPECT_TRUE(why.empty()) << "question " << i << " \"" << q.ans << "\": " << why;
        EXPECT_FALSE(q.artist.empty()) << "question " << i;
        // Counted in characters, not bytes, so accented names are not penalised.
        EXPECT_LE(utf8Length(q.artist), kMaxArtist) << "question " << i << " artist " << q.artist;
        EXPECT_TRUE(std::regex_match(q.img, std::regex("[a-z0-9_]+"))) << "question " << i << " img " << q.img;
        // insert reports false for a name already present, so two questions cannot share a picture
        // folder.
        EXPECT_TRUE(folders.insert(q.img).second) << "picture folder used twice: " << q.img;
    }
}

TEST(BundleCheck, FirstQuestionLeavesFillerKeysForTheTutorialHints) {
    // The tutorial's Remove Letters step only advances when a filler key can
    // be hidden, so the first answer must leave plenty of the twenty keys free.
    const auto questions = readQuestions();
    ASSERT_FALSE(questions.empty());
    size_t letters = 0;
    // Blanks and gaps take no key. At most 12 letters leave at least 8 of the twenty keys as
    // fillers.
    for (char c : questions[0].ans) letters += c != ' ' && c != '^';
    EXPECT_LE(letters, 12u) << questions[0].ans;
}

TEST(BundleCheck, EveryQuestionHasFourPicturesAtTileSize) {
    for (const Question& q : readQuestions()) {
        for (int k = 1; k <= 4; ++k) {
            // The pictures are numbered from 1: 1.webp to 4.webp in the question's own folder.
            const fs::path path = kBundle / "img" / q.img / (std::to_string(k) + ".webp");
            const auto size = webpSize(path);
            ASSERT_TRUE(size.has_value()) << path << " is missing or not WebP";
            EXPECT_EQ(size->width, kPicturePixels) << path;
            EXPECT_EQ(size->height, kPicturePixels) << path;
        }
    }
}

TEST(BundleCheck, EveryNameTheGameLoadsExists) {
    const Manifest m = readManifest();
    // With an empty manifest the loops below would have nothing to check and the test would pass.
    ASSERT_FALSE(m.sheets.empty()) << "manifest not found at " << kManifest;
    for (const auto& [sheet, frames] : m.sheets) {
        EXPECT_TRUE(fs::is_regular_file(kBundle / "sprite_frames" / (sheet + ".plist"))) << sheet;
        EXPECT_TRUE(pngSize(kBundle / "sprite_frames" / (sheet + ".png"))) << sheet;
    }
    for (const auto& name : m.textures) EXPECT_TRUE(pngSize(kBundle / "textures" / name)) << name;
    for (const auto& name : m.fonts) EXPECT_TRUE(looksLikeFont(kBundle / "fonts" / name)) << name;
    for (const auto& name : m.sounds) EXPECT_TRUE(looksLikeMp3(kBundle / "sounds" / name)) << name;
    for (const auto& name : m.files) EXPECT_TRUE(fs::is_regular_file(kBundle / name)) << name;

    bool icon = false;
    // One readable PNG of any name is enough.
    for (const auto& entry : fs::directory_iterator(kBundle / "popup_icons"))
        icon = icon || pngSize(entry.path()).has_value();
    EXPECT_TRUE(icon) << "no message-popup icon";
}

TEST(BundleCheck, EverySheetListsItsFramesInsideItsPage) {
    const Manifest m = readManifest();
    for (const Sheet& sheet : readSheets(m)) {
        for (const auto& problem : sheet.problems) ADD_FAILURE() << problem;
        std::set<std::string> listed;
        for (const Frame& f : sheet.frames) {
            listed.insert(f.name);
            ASSERT_TRUE(sheet.page);
            // The right and bottom edges may touch the page's: on a page 100 wide, x = 90 with w =
            // 10 still fits.
            EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.w > 0 && f.h > 0 && f.x + f.w <= sheet.page->width &&
                        f.y + f.h <= sheet.page->height)
                << sheet.name << "/" << f.name << " lies outside its " << sheet.page->width << " x "
                << sheet.page->height << " page";
        }
        // Checked one way only: a sheet may list frames that the manifest does not name.
        for (const auto& name : m.sheets.at(sheet.name))
            EXPECT_TRUE(listed.count(name)) << sheet.name << ".plist lacks the frame " << name;
        for (size_t i = 0; i < sheet.frames.size(); ++i)
            for (size_t j = i + 1; j < sheet.frames.size(); ++j) {
                const Frame& a = sheet.frames[i];
                const Frame& b = sheet.frames[j];
                // Two rectangles are apart when one ends at or before the start of the other on
                // either axis. Touching is allowed: 0 to 10 and 10 to 20 do not overlap.
                const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << sheet.name << ": " << a.name << " overlaps " << b.name;
            }
    }
}

TEST(BundleCheck, NoFrameNameIsInTwoSheets) {
    std::map<std::string, std::string> owner;
    for (const Sheet& sheet : readSheets(readManifest()))
        for (const Frame& f : sheet.frames) {
            // emplace keeps the first owner when the name is already there, so the message can
            // name both sheets. A name listed twice in one sheet is caught as well.
            const auto [it, fresh] = owner.emplace(f.name, sheet.name);
            EXPECT_TRUE(fresh) << f.name << " is in " << it->second << " and " << sheet.name;
        }
}

TEST(BundleCheck, NoFileNameIsInBothSearchFolders) {
    // "sprite_frames" and "textures" are both search paths: a name in both
    // would load whichever folder is searched first.
    std::set<std::string> frames;
    // Names are compared with their extension and only for files directly in the two folders.
    for (const auto& entry : fs::directory_iterator(kBundle / "sprite_frames"))
        frames.insert(entry.path().filename().string());
    for (const auto& entry : fs::directory_iterator(kBundle / "textures"))
        EXPECT_FALSE(frames.count(entry.path().filename().string())) << entry.path().filename();
}

TEST(BundleCheck, BundleStaysSmall) {
    uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kBundle)) {
        // Folders have no size of their own to add; each file below them counts, licences
        // included.
        if (!entry.is_regular_file()) continue;
        total += entry.file_size();
        if (entry.path().extension() == ".png") {
            const auto size = pngSize(entry.path());
            ASSERT_TRUE(size) << entry.path();
            EXPECT_LE(size->width, kMaxPage) << entry.path();
            EXPECT_LE(size->height, kMaxPage) << entry.path();
        }
    }
    EXPECT_LT(total, kMaxBundleBytes);
}

TEST(BundleCheck, LicencesAndReadmeShipWithTheBundle) {
    // The size is asked for only if the file exists, since file_size throws otherwise. A missing
    // file counts as 0 and fails just like an empty one.
    for (const char* name : {"README", "LICENSE-NotoColorEmoji.txt", "fonts/LICENSE-Lato.txt",
                             "fonts/LICENSE-Roboto.txt"})
        EXPECT_GT(fs::exists(kBundle / name) ? fs::file_size(kBundle / name) : 0u, 0u) << name;
}
