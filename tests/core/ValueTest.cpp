// Value conversions, description text and ownership rules.
#include "core/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace mosaic {
namespace {

// Expected results of one value read as each scalar type. There is no column for float, as that
// result is checked against the double one narrowed to float.
struct ConversionCase {
    const char* name;
    Value value;
    unsigned char asByte;
    int asInt;
    unsigned int asUnsigned;
    double asDouble;
    bool asBool;
};

TEST(Value, ConversionsFollowTheTableForEveryType) {
    // Bytes keep the low eight bits of the integer: 300 - 256 = 44, and -1 gives 255. Fractions
    // are cut towards zero, so -2.9 becomes -2 and its byte 254. Read as unsigned, the integer -1
    // wraps to 0xFFFFFFFF, but a negative float or double gives 0. Text is false only for "0" and
    // lower-case "false"; "FALSE", "no" and even empty text are true. Containers give zero and
    // false even when they hold elements.
    const ConversionCase cases[] = {
        {"none", Value(), 0, 0, 0u, 0.0, false},
        {"byte", Value(static_cast<unsigned char>(200)), 200, 200, 200u, 200.0, true},
        {"int 300", Value(300), 44, 300, 300u, 300.0, true},
        {"int -1", Value(-1), 255, -1, 0xFFFFFFFFu, -1.0, true},
        {"int 0", Value(0), 0, 0, 0u, 0.0, false},
        {"unsigned big", Value(0xFFFFFFFFu), 255, -1, 0xFFFFFFFFu, 4294967295.0, true},
        {"float -1.5", Value(-1.5f), 255, -1, 0u, -1.5, true},
        {"float 300.7", Value(300.7f), 44, 300, 300u, static_cast<double>(300.7f), true},
        {"float huge saturates", Value(1e20f), 255, std::numeric_limits<int>::max(), 0xFFFFFFFFu, 1e20f, true},
        {"double -2.9", Value(-2.9), 254, -2, 0u, -2.9, true},
        {"bool true", Value(true), 1, 1, 1u, 1.0, true},
        {"bool false", Value(false), 0, 0, 0u, 0.0, false},
        {"text 42", Value("42"), 42, 42, 42u, 42.0, true},
        {"text 300", Value("300"), 44, 300, 300u, 300.0, true},
        {"text 0", Value("0"), 0, 0, 0u, 0.0, false},
        {"text false", Value("false"), 0, 0, 0u, 0.0, false},
        {"text FALSE", Value("FALSE"), 0, 0, 0u, 0.0, true},
        {"text no", Value("no"), 0, 0, 0u, 0.0, true},
        {"empty text", Value(""), 0, 0, 0u, 0.0, true},
        {"null C text", Value(static_cast<const char*>(nullptr)), 0, 0, 0u, 0.0, true},
        {"vector", Value(ValueVector{Value(1)}), 0, 0, 0u, 0.0, false},
        {"map", Value(ValueMap{{"a", Value(1)}}), 0, 0, 0u, 0.0, false},
        {"int-key map", Value(ValueMapIntKey{{1, Value(1)}}), 0, 0, 0u, 0.0, false},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, since the checks in the loop share the same
        // source lines for every row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asByte(), c.asByte);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_FLOAT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        EXPECT_EQ(c.value.asBool(), c.asBool);
    }
}

TEST(Value, NaNConvertsToZeroIntegersButIsTrue) {
    // Casting NaN to an integer is undefined in C++, so the conversions need a case of their own
    // for it. It is true as a bool because NaN compares unequal to zero.
    const Value nan(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan.asInt(), 0);
    EXPECT_EQ(nan.asUnsignedInt(), 0u);
    EXPECT_EQ(nan.asByte(), 0);
    EXPECT_TRUE(nan.asBool());
}

TEST(Value, TextNumbersKeepSevenDecimals) {
    EXPECT_FLOAT_EQ(Value("1.123456789").asFloat(), 1.1234567f);
    // The digits are cut, not rounded: rounding would give 1.1234568. The double check can tell
    // the two apart, while the float check above allows a difference larger than that.
    EXPECT_DOUBLE_EQ(Value("1.123456789").asDouble(), 1.1234567);
    // An exponent is never cut off.
    EXPECT_DOUBLE_EQ(Value("1.23456789e-05").asDouble(), 1.23456789e-05);
}

TEST(Value, AsStringFormatsEachScalar) {
    // A float is written with 7 decimals and a double with 16. A byte becomes the character with
    // that code, so 65 reads "A" and not "65". Containers and the empty value give empty text, so
    // their content has to be read through the description.
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {Value(2.5f), "2.5000000"},
        {Value(2.5), "2.5000000000000000"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(-7), "-7"},
        {Value(4000000000u), "4000000000"},
        {Value(static_cast<unsigned char>('A')), "A"},
        {Value("text"), "text"},
        {Value(), ""},
        {Value(ValueVector{Value(1)}), ""},
        {Value(ValueMap{{"k", Value(1)}}), ""},
        {Value(ValueMapIntKey{{3, Value(1)}}), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.asString(), c.text);
}

TEST(Value, DescribeWritesNestedTreesWithTabs) {
    EXPECT_EQ(Value().getDescription(), "\n\n");
    EXPECT_EQ(Value(ValueVector{}).getDescription(), "\n[\n]\n");
    // The maps here hold one entry per level, because the iteration order of a hash map is not
    // fixed and the expected text would otherwise be unstable.
    EXPECT_EQ(Value(ValueMap{{"a", Value(1)}}).getDescription(), "\n{\n\ta: 1\n}\n");
    EXPECT_EQ(Value(ValueMapIntKey{{-4, Value("x")}}).getDescription(), "\n{\n\t-4: x\n}\n");
    // A nested container starts on a line of its own, one tab deeper, which leaves "1: " with
    // nothing but a space after the colon. Vector entries are labelled with their index.
    EXPECT_EQ(Value(ValueVector{Value(true), Value(ValueVector{Value(2)})}).getDescription(),
              "\n[\n\t0: true\n\t1: \n\t[\n\t\t0: 2\n\t]\n]\n");
    EXPECT_EQ(Value(ValueMap{{"m", Value(ValueMap{{"k", Value("v")}})}}).describe(),
              "\n{\n\tm: \n\t{\n\t\tk: v\n\t}\n}\n");
}

TEST(Value, CopiesAreDeep) {
    Value original(ValueMap{{"list", Value(ValueVector{Value(1), Value(2)})}});
    Value copy(original);
    // Changes a vector two levels down in the copy. A copy that shared the inner map or vector
    // would make the original grow to 3 elements as well.
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    EXPECT_EQ(original.asValueMapConst().at("list").asValueVectorConst().size(), 2u);
    EXPECT_EQ(copy.asValueMapConst().at("list").asValueVectorConst().size(), 3u);
    EXPECT_NE(original, copy);
}

// Goes from text to a number, to a vector and back to text, so the old payload has to be released
// by its old type before the new one is stored.
TEST(Value, AssigningAnotherTypeReplacesThePayload) {
    Value v("text");
    v = Value(5);
    EXPECT_EQ(v.getType(), Value::Type::INTEGER);
    EXPECT_EQ(v.asInt(), 5);
    v = Value(ValueVector{Value("a")});
    EXPECT_EQ(v.getType(), Value::Type::VECTOR);
    v = Value("again");
    EXPECT_EQ(v.asString(), "again");
}

TEST(Value, SelfAssignmentKeepsTheValue) {
    Value v(ValueMap{{"k", Value(1)}});
    const Value& same = v;
    v = same;
    EXPECT_EQ(v.asValueMapConst().at("k").asInt(), 1);
    // Moving normally leaves the source as NONE, so without a check for self-assignment the value
    // would empty itself here.
    v = std::move(v);
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_EQ(v.asValueMapConst().size(), 1u);
}

// The source lives inside the target's own container, so freeing the old
// content first would read freed memory (the long texts make that visible
// without a sanitizer: their buffers are on the heap).
TEST(Value, AssigningFromAnElementOfItsOwnContainerKeepsTheElement) {
    const std::string text(200, 't');
    const Value inner(ValueMap{{"y", Value(text)}, {"z", Value(ValueVector{Value(text), Value(7)})}});
    struct Case {
        const char* name;
        Value element;
    };
    // Each element is placed in all three containers, so the source and target types sometimes
    // match and sometimes differ: "vector" is the same-type case for inVector, "int-keyed map" for
    // inIntMap. The number has no heap content of its own, but it still lives in the container
    // being freed.
    const Case cases[] = {
        {"text", Value(text)},
        {"map of the same type", inner},
        {"vector", Value(ValueVector{Value(text), inner})},
        {"int-keyed map", Value(ValueMapIntKey{{3, Value(text)}})},
        {"number", Value(42)},
    };
    for (const Case& c : cases) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (move ? " (move)" : " (copy)"));
            Value inMap(ValueMap{{"x", c.element}, {"other", Value(text)}});
            Value inVector(ValueVector{Value(text), c.element});
            Value inIntMap(ValueMapIntKey{{1, c.element}, {2, Value(text)}});
            if (move) {
                // The right side is a reference into the map that this assignment replaces, so the
                // element has to be taken out before that map is destroyed.
                inMap = std::move(inMap.asValueMap().at("x"));
                inVector = std::move(inVector.asValueVector()[1]);
                inIntMap = std::move(inIntMap.asIntKeyMap().at(1));
            } else {
                inMap = inMap.asValueMap().at("x");
                inVector = inVector.asValueVector()[1];
                inIntMap = inIntMap.asIntKeyMap().at(1);
            }
            // The table's element is a separate deep copy, so it stays intact for the comparison
            // even after the container's own element was moved from.
            EXPECT_EQ(inMap, c.element);
            EXPECT_EQ(inVector, c.element);
            EXPECT_EQ(inIntMap, c.element);
        }
    }
}

TEST(Value, MovedFromValueIsNone) {
    Value source("payload");
    Value target(std::move(source));
    EXPECT_EQ(source.getType(), Value::Type::NONE);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target.asString(), "payload");
    Value other(3);
    // Move assignment must empty its source just as move construction does, and also replace the
    // number the target held.
    other = std::move(target);
    EXPECT_EQ(target.getType(), Value::Type::NONE);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(other.asString(), "payload");
}

TEST(Value, CopyKeepsTheMapLoadFactor) {
    ValueMap map;
    // The default load factor is 1.0, so a copy made by inserting the entries into a new map would
    // lose this setting. Both copy construction and copy assignment are checked.
    map.max_load_factor(0.5f);
    map["a"] = Value(1);
    Value v(map);
    EXPECT_FLOAT_EQ(v.asValueMapConst().max_load_factor(), 0.5f);
    Value copy;
    copy = v;
    EXPECT_FLOAT_EQ(copy.asValueMapConst().max_load_factor(), 0.5f);
}

TEST(Value, ConstContainerAccessOnOtherTypesIsEmpty) {
    const Value number(1);
    // A const value cannot change its type to fit the request, so each accessor gives an empty
    // container instead of failing.
    EXPECT_TRUE(number.asValueVectorConst().empty());
    EXPECT_TRUE(number.asValueMapConst().empty());
    EXPECT_TRUE(number.asIntKeyMapConst().empty());
    EXPECT_EQ(Value::Null.getType(), Value::Type::NONE);
}

TEST(Value, NonConstMapAccessBuildsAMap) {
    Value v;
    // The empty value turns into a map on this access, and the returned reference points into it,
    // so the new entry is kept in v.
    v.asValueMap()["key"] = Value(2.0);
    ASSERT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_DOUBLE_EQ(v.asValueMapConst().at("key").asDouble(), 2.0);
}

}  // namespace
}  // namespace mosaic
