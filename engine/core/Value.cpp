// Value: ownership of the payload, conversions and the description text.
#include "core/Value.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <new>
#include <sstream>

#include "core/StringUtils.h"

namespace mosaic {

// Implements a tagged union: _type says which member of _field is live, and strings and containers
// are heap objects that the value owns alone. Constructors start from the empty value and fill in
// tag and payload; copying clones the owned object, while moving hands over the raw bits and
// empties the source. clear frees the payload, and reset uses it to switch kind for the non-const
// accessors. Owned objects are allocated with nothrow, so a string or container tag can go with a
// null pointer, which readers check for. describeValue walks the tree for getDescription.
const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

namespace {

// Float to integer truncation toward zero, saturating at the target's limits;
// NaN gives 0 (a plain cast would be undefined for all three).
template <typename Int, typename Float>
Int truncateSaturating(Float v) {
    // NaN fails both comparisons below, so without this test it would reach the cast.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<Float>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    // The maximum may round up when converted: as a float, 2147483647 becomes 2147483648. The >=
    // catches that value, and the next smaller float, 2147483520, fits an int.
    if (v >= static_cast<Float>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// atoi without its undefined behaviour on overflow.
int parseInt(const char* text) {
    // Reads leading digits and ignores the rest: "12px" gives 12, text without digits 0. strtoll
    // saturates at its own limits, so the clamps hold for longer numbers too: "99999999999" gives
    // INT_MAX.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v < INT_MIN) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return static_cast<int>(v);
}

template <typename T>
T* allocate(const T& source) {
    return new (std::nothrow) T(source);
}

// For an lvalue, T would deduce to a reference, and as no pointer to a reference can be formed,
// this overload drops out and the copying one is used. Only rvalues are moved from.
template <typename T>
T* allocate(T&& source) {
    return new (std::nothrow) T(std::move(source));
}

template <typename Map>
Map* copyMap(const Map& source) {
    Map* m = new (std::nothrow) Map();
    if (m) {
        m->max_load_factor(source.max_load_factor());
        *m = source;
    }
    return m;
}

}  // namespace

// --- Construction and ownership ---

Value::Value(unsigned char v) : Value() {
    _type = Type::BYTE;
    _field.byteVal = v;
}

Value::Value(int v) : Value() {
    _type = Type::INTEGER;
    _field.intVal = v;
}

Value::Value(unsigned int v) : Value() {
    _type = Type::UNSIGNED;
    _field.unsignedVal = v;
}

Value::Value(float v) : Value() {
    _type = Type::FLOAT;
    _field.floatVal = v;
}

Value::Value(double v) : Value() {
    _type = Type::DOUBLE;
    _field.doubleVal = v;
}

Value::Value(bool v) : Value() {
    _type = Type::BOOLEAN;
    _field.boolVal = v;
}

// Without this overload a string literal would pick the bool constructor, because pointer to bool
// is a built-in conversion and beats building a std::string.
Value::Value(const char* v) : Value() {
    _type = Type::STRING;
    _field.strVal = new (std::nothrow) std::string(v ? v : "");
}

Value::Value(const std::string& v) : Value() {
    // The tag can be set before the allocation because Value() left a null pointer in the payload:
    // if copying the text throws, the destructor just deletes null.
    _type = Type::STRING;
    _field.strVal = allocate(v);
}

Value::Value(std::string&& v) : Value() {
    _type = Type::STRING;
    _field.strVal = allocate(std::move(v));
}

Value::Value(const ValueVector& v) : Value() {
    _type = Type::VECTOR;
    _field.vectorVal = allocate(v);
}

Value::Value(ValueVector&& v) : Value() {
    _type = Type::VECTOR;
    _field.vectorVal = allocate(std::move(v));
}

Value::Value(const ValueMap& v) : Value() {
    _type = Type::MAP;
    _field.mapVal = copyMap(v);
}

Value::Value(ValueMap&& v) : Value() {
    _type = Type::MAP;
    _field.mapVal = allocate(std::move(v));
}

Value::Value(const ValueMapIntKey& v) : Value() {
    _type = Type::INT_KEY_MAP;
    _field.intKeyMapVal = copyMap(v);
}

Value::Value(ValueMapIntKey&& v) : Value() {
    _type = Type::INT_KEY_MAP;
    _field.intKeyMapVal = allocate(std::move(v));
}

// Container elements are copied through this same constructor, so a tree is cloned down to its
// leaves. The tag is written last, so a throw on the way leaves a NONE value for the destructor.
Value::Value(const Value& other) : Value() {
    switch (other._type) {
        case Type::STRING:
            _field.strVal = other._field.strVal ? allocate(*other._field.strVal) : allocate(std::string());
            break;
        case Type::VECTOR:
            _field.vectorVal = allocate(other.asValueVectorConst());
            break;
        case Type::MAP:
            _field.mapVal = copyMap(other.asValueMapConst());
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = copyMap(other.asIntKeyMapConst());
            break;
        default:
            _field.bits = other._field.bits;
            break;
    }
    _type = other._type;
}

Value::Value(Value&& other) noexcept : Value() { *this = std::move(other); }

Value::~Value() { clear(); }

// Deleting a container destroys the Values in it, whose destructors come back here, so the whole
// tree is freed. With zero bits and NONE left behind, a second call finds nothing to free.
void Value::clear() {
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    _field.bits = 0;
    _type = Type::NONE;
}

void Value::reset(Type type) {
    // The accessors rely on this early return to get the live container with its contents instead
    // of an emptied one.
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING:
            _field.strVal = new (std::nothrow) std::string();
            break;
        case Type::VECTOR:
            _field.vectorVal = new (std::nothrow) ValueVector();
            break;
        case Type::MAP:
            _field.mapVal = new (std::nothrow) ValueMap();
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new (std::nothrow) ValueMapIntKey();
            break;
        default:
            break;
    }
    _type = type;
}

// `other` may live inside this value's own container (`v = v.asValueMap().at("x")`),
// so the new content is complete before the old one is freed.
Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    Value copy(other);
    return *this = std::move(copy);
}

// The payload is lifted out and other emptied before clear runs. other may be an element of this
// value's own container, which clear destroys: reading it afterwards would touch freed memory, and
// leaving its tag set would free the payload just taken.
Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    const unsigned long long bits = other._field.bits;
    const Type type = other._type;
    other._field.bits = 0;
    other._type = Type::NONE;
    clear();
    _field.bits = bits;
    _type = type;
    return *this;
}

// Kinds are not converted, so Value(1) and Value(1.0) differ. Maps compare by content, whatever
// their iteration order. A NaN differs from its copy, yet equals itself through the identity test.
bool Value::operator==(const Value& other) const {
    if (this == &other) return true;
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE:
            return true;
        case Type::BYTE:
            return _field.byteVal == other._field.byteVal;
        case Type::INTEGER:
            return _field.intVal == other._field.intVal;
        case Type::UNSIGNED:
            return _field.unsignedVal == other._field.unsignedVal;
        case Type::FLOAT:
            return _field.floatVal == other._field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal == other._field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal == other._field.boolVal;
        case Type::STRING:
            return asString() == other.asString();
        case Type::VECTOR:
            return asValueVectorConst() == other.asValueVectorConst();
        case Type::MAP:
            return asValueMapConst() == other.asValueMapConst();
        case Type::INT_KEY_MAP:
            return asIntKeyMapConst() == other.asIntKeyMapConst();
    }
    return false;
}

// --- Conversions ---

unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            // Keeps the low eight bits: 300 gives 44 and -1 gives 255. Floats and text become an
            // int first and then wrap the same way, so 300.7 also gives 44.
            return static_cast<unsigned char>(_field.intVal);
        case Type::UNSIGNED:
            return static_cast<unsigned char>(_field.unsignedVal);
        case Type::FLOAT:
            return static_cast<unsigned char>(truncateSaturating<int>(_field.floatVal));
        case Type::DOUBLE:
            return static_cast<unsigned char>(truncateSaturating<int>(_field.doubleVal));
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return _field.strVal ? static_cast<unsigned char>(parseInt(_field.strVal->c_str())) : 0;
        default:
            return 0;
    }
}

// Floats and text saturate, so 3e9 gives 2147483647, but an unsigned value keeps its bits:
// 4294967295 gives -1. parseInt reads text as a decimal integer, so "3.9" gives 3 and "1e3" gives
// 1.
int Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::UNSIGNED:
            return static_cast<int>(_field.unsignedVal);
        case Type::FLOAT:
            return truncateSaturating<int>(_field.floatVal);
        case Type::DOUBLE:
            return truncateSaturating<int>(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return _field.strVal ? parseInt(_field.strVal->c_str()) : 0;
        default:
            return 0;
    }
}

// A negative integer wraps, so -1 gives 4294967295, while a negative float saturates to 0.
unsigned int Value::asUnsignedInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return static_cast<unsigned int>(_field.intVal);
        case Type::UNSIGNED:
            return _field.unsignedVal;
        case Type::FLOAT:
            return truncateSaturating<unsigned int>(_field.floatVal);
        case Type::DOUBLE:
            return truncateSaturating<unsigned int>(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1u : 0u;
        case Type::STRING: {
            if (!_field.strVal) return 0;
            // strtoul sets errno when the number is out of range, so the caller's value is saved
            // and put back. It accepts a minus sign and negates: "-1" gives 4294967295.
            const int savedErrno = errno;
            const unsigned long v = std::strtoul(_field.strVal->c_str(), nullptr, 10);
            errno = savedErrno;
            return static_cast<unsigned int>(v);
        }
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::FLOAT:
            return _field.floatVal;
        case Type::STRING:
            return _field.strVal ? static_cast<float>(utils::atof(_field.strVal->c_str())) : 0.0f;
        default:
            return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::UNSIGNED:
            return _field.unsignedVal;
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            return _field.strVal ? utils::atof(_field.strVal->c_str()) : 0.0;
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::UNSIGNED:
            return _field.unsignedVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // Only these two texts are false; "", "FALSE" and "no" are true.
            return _field.strVal && *_field.strVal != "0" && *_field.strVal != "false";
        default:
            return false;
    }
}

std::string Value::asString() const {
    if (_type == Type::STRING) return _field.strVal ? *_field.strVal : std::string();
    std::ostringstream out;
    // A new stream takes the global locale; the classic one fixes the decimal point as '.' and
    // switches digit grouping off.
    out.imbue(std::locale::classic());
    switch (_type) {
        case Type::BYTE:
            // Written as a character, not a number: byte 65 gives "A".
            out << static_cast<char>(_field.byteVal);
            break;
        case Type::INTEGER:
            out << _field.intVal;
            break;
        case Type::UNSIGNED:
            out << _field.unsignedVal;
            break;
        case Type::FLOAT:
            // Fixed notation with seven decimals: 1.5f gives "1.5000000" and 1e-8f gives
            // "0.0000000".
            out << std::fixed << std::setprecision(7) << _field.floatVal;
            break;
        case Type::DOUBLE:
            out << std::fixed << std::setprecision(16) << _field.doubleVal;
            break;
        case Type::BOOLEAN:
            out << (_field.boolVal ? "true" : "false");
            break;
        default:
            break;
    }
    return out.str();
}

// --- Container access ---

namespace {

// What a non-const accessor hands out when the container could not be
// allocated: callers get a usable, empty container instead of a null one.
template <typename T>
T& scratch() {
    // One object per container type and thread. The next call on the thread clears it, so what a
    // caller stores here is lost and never becomes part of the Value.
    thread_local T empty;
    empty.clear();
    return empty;
}

}  // namespace

ValueVector& Value::asValueVector() {
    reset(Type::VECTOR);
    // reset returns early when the kind already matches, so a null left by an earlier failed
    // allocation is retried here.
    if (!_field.vectorVal) _field.vectorVal = new (std::nothrow) ValueVector();
    return _field.vectorVal ? *_field.vectorVal : scratch<ValueVector>();
}

const ValueVector& Value::asValueVectorConst() const {
    return _type == Type::VECTOR && _field.vectorVal ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    reset(Type::MAP);
    if (!_field.mapVal) _field.mapVal = new (std::nothrow) ValueMap();
    return _field.mapVal ? *_field.mapVal : scratch<ValueMap>();
}

const ValueMap& Value::asValueMapConst() const {
    return _type == Type::MAP && _field.mapVal ? *_field.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
    reset(Type::INT_KEY_MAP);
    if (!_field.intKeyMapVal) _field.intKeyMapVal = new (std::nothrow) ValueMapIntKey();
    return _field.intKeyMapVal ? *_field.intKeyMapVal : scratch<ValueMapIntKey>();
}

const ValueMapIntKey& Value::asIntKeyMapConst() const {
    return _type == Type::INT_KEY_MAP && _field.intKeyMapVal ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

// --- Description ---

namespace {

void describeValue(const Value& v, int depth, std::string& out);

// keyText turns either key type into text. Entries follow the hash map's iteration order, so equal
// maps can print differently.
template <typename Map, typename KeyText>
void describeMap(const Map& map, int depth, std::string& out, KeyText keyText) {
    // A nested map opens below its key, which was just written to the current line; at depth 0
    // there is no key.
    if (depth > 0) out += '\n';
    out.append(depth, '\t');
    out += "{\n";
    for (const auto& entry : map) {
        out.append(depth + 1, '\t');
        out += keyText(entry.first);
        out += ": ";
        describeValue(entry.second, depth + 1, out);
    }
    out.append(depth, '\t');
    out += "}\n";
}

// Containers open a bracket at the current depth and recurse one deeper; other values finish the
// line their key began. The text ends in a newline either way, so the next entry can start with
// its tabs.
void describeValue(const Value& v, int depth, std::string& out) {
    switch (v.getType()) {
        case Value::Type::VECTOR: {
            if (depth > 0) out += '\n';
            out.append(depth, '\t');
            out += "[\n";
            int i = 0;
            for (const Value& element : v.asValueVectorConst()) {
                out.append(depth + 1, '\t');
                out += std::to_string(i++);
                out += ": ";
                describeValue(element, depth + 1, out);
            }
            out.append(depth, '\t');
            out += "]\n";
            break;
        }
        case Value::Type::MAP:
            describeMap(v.asValueMapConst(), depth, out, [](const std::string& key) { return key; });
            break;
        case Value::Type::INT_KEY_MAP:
            describeMap(v.asIntKeyMapConst(), depth, out, [](int key) { return std::to_string(key); });
            break;
        default:
            out += v.asString();
            out += '\n';
            break;
    }
}

}  // namespace

// A map holding 1 under the key a gives "\n{\n\ta: 1\n}\n".
std::string Value::getDescription() const {
    std::string out = "\n";
    describeValue(*this, 0, out);
    return out;
}

}  // namespace mosaic
