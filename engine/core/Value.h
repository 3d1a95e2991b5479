// Tagged value (none, byte, int, unsigned, float, double, bool, string,
// vector, string-keyed map, int-keyed map) that property lists, the
// configuration and the filename lookup dictionary are built of. A plain
// value with deep copies; used from one thread at a time.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace mosaic {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

class Value {
public:
    // The numbers are fixed: conversions and describe switch on them.
    enum class Type {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        UNSIGNED = 3,
        FLOAT = 4,
        DOUBLE = 5,
        BOOLEAN = 6,
        STRING = 7,
        VECTOR = 8,
        MAP = 9,
        INT_KEY_MAP = 10,
    };

    static const Value Null;

    constexpr Value() : _field{0}, _type(Type::NONE) {}
    explicit Value(unsigned char v);
    Value(int v);
    Value(unsigned int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    // A null pointer gives the empty string.
    Value(const char* v);
    Value(const std::string& v);
    Value(std::string&& v);
    Value(const ValueVector& v);
    Value(ValueVector&& v);
    Value(const ValueMap& v);
    Value(ValueMap&& v);
    Value(const ValueMapIntKey& v);
    Value(ValueMapIntKey&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    // Deep comparison: same type and equal contents.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    // Conversions never fail: a type without a sensible conversion gives 0,
    // false or the empty string. Text numbers go through utils::atof.
    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The owned container. Callers test getType first; on another type the
    // const forms give the shared empty container and the non-const forms
    // turn the value into an empty container of that kind.
    ValueVector& asValueVector();
    const ValueVector& asValueVectorConst() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMapConst() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMapConst() const;

    // Multi-line text of the whole value tree (the console's config report).
    std::string getDescription() const;
    std::string describe() const { return getDescription(); }

    void clear();

private:
    // Frees the owned object of a different type and allocates an empty one
    // of `type`, or keeps the owned object when the type is the same.
    void reset(Type type);

    union Field {
        // The whole payload, for bit-for-bit moves; zero is a null pointer.
        unsigned long long bits;
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    } _field;
    Type _type;
};

}  // namespace mosaic
