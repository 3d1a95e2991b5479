// Property lists: both file forms read what the other tools write, every
// value survives a round trip, and damaged or hostile input fails cleanly.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/PropertyList.h"

using mosaic::PropertyList;
using mosaic::Value;

namespace {

using Type = PropertyList::Type;

// Holds at least one value of each type, with sizes and contents picked at the edges of the two
// formats. The damage test parses the whole binary form three times per byte, so its cost grows
// with the square of this tree's size.
PropertyList sampleTree() {
    PropertyList::Dictionary nested;
    nested["empty array"] = PropertyList::makeArray();
    nested["empty dictionary"] = PropertyList::makeDictionary();
    PropertyList::Array items;
    for (int i = 0; i < 20; ++i) {  // more than fit in a marker's count nibble
        // The values run from 0 to 19000, so the array mixes integers that fit in one byte with
        // ones that need two.
        items.push_back(PropertyList::makeInteger(i * 1000));
    }
    nested["twenty"] = PropertyList::makeArray(std::move(items));

    PropertyList::Dictionary root;
    root["true"] = PropertyList::makeBoolean(true);
    root["false"] = PropertyList::makeBoolean(false);
    root["small"] = PropertyList::makeInteger(7);
    root["negative"] = PropertyList::makeInteger(-42);
    root["wide"] = PropertyList::makeInteger(std::numeric_limits<int64_t>::max());
    // The lowest value has no positive counterpart in int64_t, so a reader that parses the digits
    // and then negates them must not overflow here.
    root["lowest"] = PropertyList::makeInteger(std::numeric_limits<int64_t>::min());
    // 0.1 has no exact binary form, so the XML text needs enough digits to give back the same
    // double.
    root["double"] = PropertyList::makeReal(0.1);
    root["float"] = PropertyList::makeReal(2.5f, true);
    root["ascii"] = PropertyList::makeString("plain text");
    // Characters of two, three and four UTF-8 bytes. The last lies above U+FFFF and needs a
    // surrogate pair in the binary form's UTF-16.
    root["unicode"] = PropertyList::makeString("h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9f\x98\x80");
    root["empty"] = PropertyList::makeString("");
    root["markup <&> \"quoted\""] = PropertyList::makeString("a < b && c > d");
    // The length is given because the data starts with a zero byte, which would end a C string at
    // once.
    root["data"] = PropertyList::makeData(std::string("\0\x01\xff raw", 7));
    root["no data"] = PropertyList::makeData("");
    // Exactly 365 days in whole seconds, since the XML date form carries no fractions.
    root["date"] = PropertyList::makeDate(86400.0 * 365);
    root["nested"] = PropertyList::makeDictionary(std::move(nested));
    // Both lengths are too long for a marker's count nibble, and 300 also needs a two-byte count.
    root[std::string(20, 'k')] = PropertyList::makeString(std::string(300, 's'));
    return PropertyList::makeDictionary(std::move(root));
}

// Walks both trees together and builds the path in `where`, so a failure names the value that
// differs. A failed ASSERT returns from this call only: the rest of that subtree is skipped, but
// its siblings are still compared.
void expectSameTree(const PropertyList& a, const PropertyList& b, bool exactReals,
                    const std::string& where = "root") {
    ASSERT_EQ(a.getType(), b.getType()) << where;
    switch (a.getType()) {
        case Type::Boolean:
        case Type::Integer:
            EXPECT_EQ(a.getInteger(), b.getInteger()) << where;
            break;
        case Type::Real:
            EXPECT_EQ(a.getReal(), b.getReal()) << where;
            // The flag compares only the stored width; the values themselves must be equal in
            // either case.
            if (exactReals) {
                EXPECT_EQ(a.isSinglePrecision(), b.isSinglePrecision()) << where;
            }
            break;
        case Type::Date:
            EXPECT_EQ(a.getDate(), b.getDate()) << where;
            break;
        case Type::String:
        case Type::Data:
            EXPECT_EQ(a.getString(), b.getString()) << where;
            break;
        case Type::Array:
            ASSERT_EQ(a.getArray().size(), b.getArray().size()) << where;
            for (size_t i = 0; i < a.getArray().size(); ++i) {
                expectSameTree(a.getArray()[i], b.getArray()[i], exactReals,
                               where + "[" + std::to_string(i) + "]");
            }
            break;
        case Type::Dictionary:
            // Equal sizes, together with each key of a being found in b, mean that the key sets
            // are the same.
            ASSERT_EQ(a.getDictionary().size(), b.getDictionary().size()) << where;
            for (const auto& entry : a.getDictionary()) {
                const auto other = b.getDictionary().find(entry.first);
                ASSERT_NE(other, b.getDictionary().end()) << where << "." << entry.first;
                expectSameTree(entry.second, other->second, exactReals, where + "." + entry.first);
            }
            break;
    }
}

// Passes the size along, because binary files contain zero bytes.
bool parse(const std::string& bytes, PropertyList& out) {
    return PropertyList::parse(bytes.data(), bytes.size(), out);
}

// {"a": 1} as a binary file laid out by hand: the reader follows the format,
// not merely what this engine's writer produces.
const std::string kHandMadeBinary = std::string(
    "bplist00"
    "\xd1\x01\x02"  // object 0 at 8: dictionary of one entry, key 1, value 2
    "\x51" "a"      // object 1 at 11: one-character ASCII string
    "\x10\x01"      // object 2 at 13: one-byte integer 1
    "\x08\x0b\x0d"  // offset table at 15
    "\x00\x00\x00\x00\x00\x00\x01\x01"
    "\x00\x00\x00\x00\x00\x00\x00\x03"
    "\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x0f",
    8 + 3 + 2 + 2 + 3 + 32);

// The header takes 8 bytes and the objects 3 + 2 + 2, so the offset table starts at 15, the 0x0f
// that ends the trailer. The trailer also gives one-byte offsets and references, three objects and
// object 0 as the top. The explicit length keeps the zero bytes in the string.
TEST(PropertyList, ReadsAHandMadeBinaryFile) {
    PropertyList root;
    ASSERT_TRUE(parse(kHandMadeBinary, root));
    ASSERT_EQ(root.getType(), Type::Dictionary);
    ASSERT_EQ(root.getDictionary().count("a"), 1u);
    EXPECT_EQ(root.getDictionary().at("a").getType(), Type::Integer);
    EXPECT_EQ(root.getDictionary().at("a").getInteger(), 1);
}

TEST(PropertyList, ReadsTheXmlFormWithEveryElement) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
        "<plist version=\"1.0\"><dict>\n"
        "  <key>flag</key><true/>\n"
        "  <key>count</key><integer> 3 </integer>\n"
        "  <key>hex</key><integer>0x10</integer>\n"
        "  <key>ratio</key><real>2.5</real>\n"
        "  <key>name</key><string>Tom &amp; Jerry</string>\n"
        "  <key>spaced</key><string>  two  spaces  </string>\n"
        "  <key>blank</key><string/>\n"
        "  <key>when</key><date>2001-01-02T00:00:00Z</date>\n"
        "  <key>bytes</key><data>\n TWFu\n TQ==\n</data>\n"
        "  <key>list</key><array><false/><integer>-1</integer></array>\n"
        "</dict></plist>\n";
    PropertyList root;
    ASSERT_TRUE(parse(xml, root));
    const auto& d = root.getDictionary();
    EXPECT_TRUE(d.at("flag").getBoolean());
    // White space around a number is ignored, while the string "spaced" below keeps its own.
    EXPECT_EQ(d.at("count").getInteger(), 3);
    EXPECT_EQ(d.at("hex").getInteger(), 16);
    EXPECT_EQ(d.at("ratio").getReal(), 2.5);
    EXPECT_FALSE(d.at("ratio").isSinglePrecision());
    EXPECT_EQ(d.at("name").getString(), "Tom & Jerry");
    EXPECT_EQ(d.at("spaced").getString(), "  two  spaces  ");
    EXPECT_EQ(d.at("blank").getString(), "");
    // Dates count seconds from the start of 2001 in UTC, so one day later is 86400.
    EXPECT_EQ(d.at("when").getDate(), 86400.0);
    // The white space inside the data is skipped, leaving TWFuTQ==, which decodes to "Man" and
    // "M".
    EXPECT_EQ(d.at("bytes").getString(), "ManM");
    ASSERT_EQ(d.at("list").getArray().size(), 2u);
    EXPECT_EQ(d.at("list").getArray()[1].getInteger(), -1);
}

TEST(PropertyList, BinaryFormKeepsEveryValueExactly) {
    const PropertyList tree = sampleTree();
    std::string bytes;
    ASSERT_TRUE(tree.toBinary(bytes));
    PropertyList back;
    ASSERT_TRUE(parse(bytes, back));
    expectSameTree(tree, back, true);
}

TEST(PropertyList, XmlFormKeepsEveryValue) {
    const PropertyList tree = sampleTree();
    std::string xml;
    ASSERT_TRUE(tree.toXml(xml));
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    PropertyList back;
    ASSERT_TRUE(parse(xml, back));
    expectSameTree(tree, back, false);  // XML reals carry no width
}

TEST(PropertyList, BinaryFormHandlesManyObjects) {
    // More than 65536 objects: references and offsets need wider fields.
    PropertyList::Array items;
    // All the integers differ, so even a writer that stored equal values once would need 70001
    // objects, more than two-byte references can number.
    for (int i = 0; i < 70000; ++i) {
        items.push_back(PropertyList::makeInteger(i));
    }
    const PropertyList tree = PropertyList::makeArray(std::move(items));
    std::string bytes;
    ASSERT_TRUE(tree.toBinary(bytes));
    PropertyList back;
    ASSERT_TRUE(parse(bytes, back));
    expectSameTree(tree, back, true);
}

TEST(PropertyList, EngineValuesFollowTheirKinds) {
    PropertyList::Dictionary entries;
    entries["flag"] = PropertyList::makeBoolean(true);
    // This is 2^32 + 5, so its low 32 bits are 5.
    entries["big"] = PropertyList::makeInteger(0x100000005LL);
    entries["float"] = PropertyList::makeReal(1.5f, true);
    entries["double"] = PropertyList::makeReal(2.5);
    entries["data"] = PropertyList::makeData("x");
    entries["date"] = PropertyList::makeDate(0);
    const Value value = PropertyList::makeDictionary(std::move(entries)).toValue();
    ASSERT_EQ(value.getType(), Value::Type::MAP);
    const auto& map = value.asValueMapConst();
    EXPECT_EQ(map.at("flag"), Value(true));
    EXPECT_EQ(map.at("big"), Value(5));  // the low 32 bits
    EXPECT_EQ(map.at("float"), Value(1.5f));
    EXPECT_EQ(map.at("double"), Value(2.5));
    // Data and dates have no engine value; their keys stay in the map with an empty value.
    EXPECT_EQ(map.at("data").getType(), Value::Type::NONE);
    EXPECT_EQ(map.at("date").getType(), Value::Type::NONE);
}

TEST(PropertyList, ValuesWithoutAPropertyListFormAreRefused) {
    PropertyList out;
    EXPECT_FALSE(PropertyList::fromValue(Value(), out));
    EXPECT_FALSE(PropertyList::fromValue(Value(mosaic::ValueMapIntKey{{1, Value(1)}}), out));
    // One element that cannot be converted fails the whole list, not just its own place.
    EXPECT_FALSE(PropertyList::fromValue(Value(mosaic::ValueVector{Value(1), Value()}), out));
    ASSERT_TRUE(PropertyList::fromValue(Value(mosaic::ValueVector{Value(1u), Value("s")}), out));
    EXPECT_EQ(out.getArray()[0].getInteger(), 1);
}

TEST(PropertyList, TextThatCannotBeWrittenFailsTheWrite) {
    // 0xC3 opens a two-byte character, but "(" is not a continuation byte.
    const PropertyList badUtf8 = PropertyList::makeString("\xc3(");
    // U+0001 is valid UTF-8, but XML 1.0 does not allow it even as a character reference.
    const PropertyList control = PropertyList::makeString(std::string("a\x01", 2));
    PropertyList::Dictionary badKey;
    badKey["\xff"] = PropertyList::makeInteger(1);
    std::string out;
    EXPECT_FALSE(badUtf8.toXml(out));
    EXPECT_FALSE(badUtf8.toBinary(out));
    EXPECT_FALSE(control.toXml(out));
    EXPECT_TRUE(control.toBinary(out));  // the binary form carries any code point
    EXPECT_FALSE(PropertyList::makeDictionary(badKey).toXml(out));
}

TEST(PropertyList, MalformedXmlFails) {
    // Some cases are subtler than they look. The twenty nines exceed the int64_t maximum of about
    // 9.2e18, and "T===" holds a single base64 digit, 6 bits, which is less than one byte.
    const char* cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key></dict></plist>",                    // key without value
        "<plist><dict><integer>1</integer></dict></plist>",            // value without key
        "<plist><dict><key>a</key><integer>12abc</integer></dict></plist>",
        "<plist><dict><key>a</key><integer>99999999999999999999</integer></dict></plist>",
        "<plist><real>abc</real></plist>",
        "<plist><data>T===</data></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><unknown/></plist>",
        "<plist></plist>",
        "<plist><dict><key>a</key><string>unclosed</dict></plist>",
    };
    for (const char* xml : cases) {
        PropertyList out;
        // The parser may report errors on either stream. GoogleTest allows one capture per stream
        // at a time, so both are ended before the next round.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(parse(xml, out)) << xml;
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
    }
}

TEST(PropertyList, EveryTruncationOrFlippedByteOfABinaryFileIsHandled) {
    std::string bytes;
    ASSERT_TRUE(sampleTree().toBinary(bytes));
    testing::internal::CaptureStdout();
    // The trailer is the last 32 bytes of the file, so any cut moves or removes it, and each
    // shorter length must be refused.
    for (size_t length = 0; length < bytes.size(); ++length) {
        PropertyList out;
        EXPECT_FALSE(PropertyList::parse(bytes.data(), length, out)) << length;
    }
    // Flipped bytes may still give a valid tree; they must never give a
    // crash or a read outside the buffer (the sanitizer builds check).
    for (size_t i = 0; i < bytes.size(); ++i) {
        // These flip the lowest bit, the highest bit and the whole byte: an integer marker 0x10
        // becomes 0x11, 0x90 or 0xEF, which reaches other sizes and other object types.
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = bytes;
            damaged[i] = static_cast<char>(damaged[i] ^ flip);
            PropertyList out;
            PropertyList::parse(damaged.data(), damaged.size(), out);
        }
    }
    testing::internal::GetCapturedStdout();
}

// A binary file of objects laid out by the test: each object's bytes in
// turn, then the offset table and trailer (one-byte offsets and references).
std::string binaryFile(const std::vector<std::string>& objects, uint8_t top = 0) {
    std::string out = "bplist00";
    std::string table;
    for (const std::string& object : objects) {
        // The offset is taken before the object is appended. It is a single byte, as is the
        // table's own offset below, so header and objects together must stay under 256 bytes.
        table += static_cast<char>(out.size());
        out += object;
    }
    const size_t tableOffset = out.size();
    out += table;
    out += std::string(6, '\0');  // unused, sort version
    out += '\x01';
    out += '\x01';
    // The trailer's last three fields are eight-byte big-endian numbers, written as seven zero
    // bytes and the value. With the 8 bytes before them the trailer comes to 32.
    out += std::string(7, '\0') + static_cast<char>(objects.size());
    out += std::string(7, '\0') + static_cast<char>(top);
    out += std::string(7, '\0') + static_cast<char>(tableOffset);
    return out;
}

TEST(PropertyList, HostileBinaryFilesAreRefused) {
    // The low nibble of a marker is a size. In 0x5f it says that an integer with the count
    // follows: 0x10 0xff claims 255 characters, and 0x14 announces a count of 2^4 = 16 bytes. The
    // 0x13 case claims 2^63 - 1 references, so a bounds check must not overflow when it works with
    // that count.
    const struct {
        const char* what;
        // Literals with a zero byte are built with an explicit length, and "\xff" is kept apart
        // from "abc" because the hex escape would otherwise take in those letters.
        std::string bytes;
    } cases[] = {
        {"an array that holds itself", binaryFile({std::string("\xa1\x00", 2)})},
        {"two arrays holding each other", binaryFile({"\xa1\x01", std::string("\xa1\x00", 2)})},
        {"a reference past the last object", binaryFile({"\xa1\x07"})},
        {"a key that is not a string", binaryFile({"\xd1\x01\x01", "\x10\x05"})},
        {"a string longer than the file", binaryFile({"\x5f\x10\xff" "abc"})},
        {"a count wider than eight bytes", binaryFile({"\x5f\x14" "abc"})},
        {"an array claiming more references than the file holds",
         binaryFile({"\xaf\x13\x7f\xff\xff\xff\xff\xff\xff\xff"})},
        {"a top object past the end", binaryFile({"\x09"}, 4)},
        {"a null object", binaryFile({std::string("\x00", 1)})},
        {"a real of one byte", binaryFile({"\x20\x01"})},
        {"a unique id", binaryFile({"\x80\x01"})},
        {"an unpaired UTF-16 surrogate", binaryFile({std::string("\x61\xd8\x00", 3)})},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        PropertyList out;
        EXPECT_FALSE(parse(c.bytes, out)) << c.what;
    }
    testing::internal::GetCapturedStdout();
}

TEST(PropertyList, SharedObjectsCannotExpandWithoutLimit) {
    // Each array holds the next one twice: 40 levels would describe 2^40
    // objects in a few hundred bytes.
    std::vector<std::string> objects;
    // Array i refers twice to object i + 1, and the last array refers to the boolean added after
    // the loop. Nesting of 50 is accepted in the next test, so 40 levels must be refused for the
    // number of objects and not for the depth.
    for (int i = 0; i < 40; ++i) {
        objects.push_back(std::string("\xa2") + static_cast<char>(i + 1) + static_cast<char>(i + 1));
    }
    objects.push_back("\x09");
    PropertyList out;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parse(binaryFile(objects), out));
    testing::internal::GetCapturedStdout();
}

TEST(PropertyList, DeepNestingIsRefusedInBothForms) {
    // The two depths lie well to either side of the limit, which a later test narrows down. With
    // two bytes per array, binaryFile's one-byte offsets allow a depth of at most 123.
    for (const auto& [depth, accepted] : {std::pair{50, true}, std::pair{110, false}}) {
        std::string xml = "<plist>";
        for (int i = 0; i < depth; ++i) xml += "<array>";
        for (int i = 0; i < depth; ++i) xml += "</array>";
        xml += "</plist>";
        std::vector<std::string> objects;
        for (int i = 0; i < depth; ++i) {
            // Each array holds only the next object, so the chain ends at the boolean, one level
            // below the innermost array. In the XML the innermost array is empty.
            objects.push_back(std::string("\xa1") + static_cast<char>(i + 1));
        }
        objects.push_back("\x09");
        PropertyList out;
        testing::internal::CaptureStdout();
        EXPECT_EQ(parse(xml, out), accepted) << depth;
        EXPECT_EQ(parse(binaryFile(objects), out), accepted) << depth;
        testing::internal::GetCapturedStdout();
    }
}

// Text that XML readers rewrite unless it is written as character
// references: white space alone is dropped, a carriage return becomes a line
// feed. Keys go through the same path as strings.
TEST(PropertyList, XmlFormKeepsWhiteSpaceAndCarriageReturnsInStringsAndKeys) {
    // The last text looks like a character reference but is plain text: its ampersand has to be
    // escaped, or it would come back as a carriage return.
    const std::string texts[] = {" ", "   ", "\t", " \t ", "\n", "\r", "\r\n", " \r\n\t ",
                                 "a\rb", "line\r\n", "  lead", "trail\t", "&#13; is text"};
    for (const std::string& text : texts) {
        // Prints the text with escapes, since most of these would be invisible in a failure
        // message.
        SCOPED_TRACE(testing::PrintToString(text));
        PropertyList::Dictionary entries;
        // The same text is tried as a key, as a dictionary value and, below, as an array element.
        entries[text] = PropertyList::makeString(text);
        entries["list"] = PropertyList::makeArray({PropertyList::makeString(text)});
        const PropertyList tree = PropertyList::makeDictionary(std::move(entries));
        std::string xml;
        ASSERT_TRUE(tree.toXml(xml));
        PropertyList back;
        ASSERT_TRUE(parse(xml, back));
        expectSameTree(tree, back, false);
    }
}

TEST(PropertyList, XmlTextIsReadWholeAcrossCommentsAndCdata) {
    const std::string xml =
        "<plist><dict>"
        "<key>a<!-- split -->b</key><string>one<!-- x -->two</string>"
        "<key>c</key><string><![CDATA[<raw>]]> and &amp; more</string>"
        "<key>n</key><integer>1<!-- x -->2</integer>"
        "</dict></plist>";
    PropertyList root;
    ASSERT_TRUE(parse(xml, root));
    const auto& d = root.getDictionary();
    // The comment splits the key into two pieces of text; a reader that took only the first would
    // store "a".
    ASSERT_EQ(d.count("ab"), 1u);
    EXPECT_EQ(d.at("ab").getString(), "onetwo");
    EXPECT_EQ(d.at("c").getString(), "<raw> and & more");
    // The number is parsed from the joined text, so "1" and "2" on either side of the comment make
    // 12.
    EXPECT_EQ(d.at("n").getInteger(), 12);
}

TEST(PropertyList, XmlIntegersAreDecimalUnlessMarkedHexadecimal) {
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {{"010", 10}, {"-010", -10}, {"08", 8}, {" 0009 ", 9}, {"0x1F", 31}, {"-0X10", -16}};
    for (const auto& c : cases) {
        PropertyList out;
        ASSERT_TRUE(parse(std::string("<plist><integer>") + c.text + "</integer></plist>", out))
            << c.text;
        EXPECT_EQ(out.getInteger(), c.value) << c.text;
    }
}

// A chain of `depth` arrays around one string, as a property list and as
// engine values.
PropertyList nestedList(int depth) {
    // Built from the inside out, so the depth costs no recursion. The node is moved into each new
    // array, because an initializer list would copy it.
    PropertyList node = PropertyList::makeString("leaf");
    for (int i = 0; i < depth; ++i) {
        PropertyList::Array items;
        items.push_back(std::move(node));
        node = PropertyList::makeArray(std::move(items));
    }
    return node;
}

// The same chain made of maps with the single key "k", so that fromValueMap can be given the
// outermost one.
Value nestedValue(int depth) {
    Value node("leaf");
    for (int i = 0; i < depth; ++i) {
        Value parent{mosaic::ValueMap{}};
        parent.asValueMap()["k"] = std::move(node);
        node = std::move(parent);
    }
    return node;
}

// Trees this deep would exhaust the stack if destroyed by recursion, so the
// tests take them apart one level at a time.
void dismantle(PropertyList& node) {
    while (node.getType() == Type::Array && !node.getArray().empty()) {
        // The child is moved out to a local first. Assigning it to node directly would destroy the
        // array that still holds it.
        PropertyList child = std::move(node.getArray().front());
        node = std::move(child);
    }
}

void dismantle(Value& node) {
    while (node.getType() == Value::Type::MAP && !node.asValueMapConst().empty()) {
        // Follows one entry per level, which is enough because nestedValue puts a single entry in
        // each map.
        Value child = std::move(node.asValueMap().begin()->second);
        node = std::move(child);
    }
}

TEST(PropertyList, WritersRefuseTheNestingTheReadersRefuse) {
    int deepestWritten = -1;
    for (int depth = 80; depth <= 110; ++depth) {
        SCOPED_TRACE(depth);
        const PropertyList tree = nestedList(depth);
        // The readers also get one level more, whichever way it is written.
        std::string deeper = "<plist>";
        // With <= this writes depth + 1 arrays, one more than the tree has.
        for (int i = 0; i <= depth; ++i) deeper += "<array>";
        deeper += "<string>leaf</string>";
        for (int i = 0; i <= depth; ++i) deeper += "</array>";
        deeper += "</plist>";
        std::string xml;
        std::string binary;
        PropertyList fromValue;
        PropertyList xmlBack;
        PropertyList binaryBack;
        PropertyList deeperBack;
        // All the calls run under the capture and the checks come after it, so failure messages
        // still reach the console.
        testing::internal::CaptureStdout();
        const bool xmlWritten = tree.toXml(xml);
        const bool binaryWritten = tree.toBinary(binary);
        const bool valueConverted = PropertyList::fromValue(nestedValue(depth), fromValue);
        // A form that was not written counts as not read, so the checks below say that whatever a
        // writer accepts, the reader accepts too.
        const bool xmlRead = xmlWritten && parse(xml, xmlBack);
        const bool binaryRead = binaryWritten && parse(binary, binaryBack);
        const bool deeperRead = parse(deeper, deeperBack);
        testing::internal::GetCapturedStdout();
        // The two writers and the conversion from engine values have to stop at the same depth.
        EXPECT_EQ(xmlWritten, binaryWritten);
        EXPECT_EQ(xmlWritten, valueConverted);
        EXPECT_EQ(xmlRead, xmlWritten);
        EXPECT_EQ(binaryRead, binaryWritten);
        if (xmlRead && binaryRead) {
            deepestWritten = depth;
            expectSameTree(tree, xmlBack, false);
            expectSameTree(tree, binaryBack, true);
        } else {
            // If L is the deepest tree written, the first refusal comes at L + 1, where this text
            // has L + 2 arrays. The XML reader must refuse that, so its limit can be at most one
            // level beyond the writers'.
            EXPECT_FALSE(deeperRead);
        }
    }
    // The limit lies inside the range tried: deep enough for any real file.
    EXPECT_GE(deepestWritten, 90);
    // Shows that the loop did go past the limit; otherwise the refusals above would never have
    // been tried.
    EXPECT_LT(deepestWritten, 110);
}

TEST(PropertyList, ExtremelyDeepTreesAreRefusedWithoutExhaustingTheStack) {
    // Far beyond the limit, so a writer that went all the way down before checking the depth would
    // run out of stack.
    constexpr int kDepth = 300000;
    PropertyList tree = nestedList(kDepth);
    Value value = nestedValue(kDepth);
    std::string out;
    PropertyList converted;
    testing::internal::CaptureStdout();
    // These are EXPECT and not ASSERT because a failed ASSERT would return before the trees are
    // dismantled, leaving their destructors to recurse.
    EXPECT_FALSE(tree.toXml(out));
    EXPECT_FALSE(tree.toBinary(out));
    EXPECT_FALSE(PropertyList::fromValue(value, converted));
    // A second way into the conversion, which starts from the map itself and has to keep the same
    // limit.
    EXPECT_FALSE(PropertyList::fromValueMap(value.asValueMapConst(), converted));
    testing::internal::GetCapturedStdout();
    dismantle(tree);
    dismantle(value);
    // The failed conversions may have left part of a tree here, so it is taken apart too.
    dismantle(converted);
}

}  // namespace
