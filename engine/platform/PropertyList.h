// A property-list object tree and its two file forms: XML (through tinyxml2)
// and binary ("bplist00"). Sprite sheets, the filename lookup file, value
// maps written by the file utilities and the user-defaults store are
// property lists. Input is checked: a malformed file gives false and one log
// line, never a crash or an over-read. A plain value; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Value.h"

namespace mosaic {

class PropertyList {
public:
    enum class Type { Boolean, Integer, Real, String, Data, Date, Array, Dictionary };
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList>;

    // An empty dictionary.
    PropertyList();

    static PropertyList makeBoolean(bool value);
    static PropertyList makeInteger(int64_t value);
    // A single-precision real is written 4 bytes wide in the binary form.
    static PropertyList makeReal(double value, bool singlePrecision = false);
    static PropertyList makeString(std::string utf8);
    static PropertyList makeData(std::string bytes);
    // Seconds since 2001-01-01 00:00:00 UTC.
    static PropertyList makeDate(double seconds);
    static PropertyList makeArray(Array items = {});
    static PropertyList makeDictionary(Dictionary entries = {});

    Type getType() const { return _type; }
    bool getBoolean() const { return _integer != 0; }
    int64_t getInteger() const { return _integer; }
    double getReal() const { return _real; }
    bool isSinglePrecision() const { return _singlePrecision; }
    double getDate() const { return _real; }
    // The text of a string, the bytes of data.
    const std::string& getString() const { return _text; }
    const Array& getArray() const { return _array; }
    Array& getArray() { return _array; }
    const Dictionary& getDictionary() const { return _dictionary; }
    Dictionary& getDictionary() { return _dictionary; }

    // Either form, told apart by the binary form's "bplist00" header.
    static bool parse(const char* bytes, size_t size, PropertyList& out);
    // False (one log line) when a text is not valid UTF-8 or, for XML, holds
    // a character XML cannot carry.
    bool toXml(std::string& out) const;
    bool toBinary(std::string& out) const;

    // Engine values: booleans, 32-bit integers (wider ones keep their low 32
    // bits), floats or doubles by the real's width, strings, vectors and
    // maps. Data and dates have no engine value and become none.
    Value toValue() const;
    // False for none and integer-keyed maps, anywhere in the tree, and for
    // nesting deeper than the readers accept.
    static bool fromValue(const Value& value, PropertyList& out);
    static bool fromValueMap(const ValueMap& map, PropertyList& out);
    static bool fromValueVector(const ValueVector& vector, PropertyList& out);

private:
    static bool fromValueAt(const Value& value, int depth, PropertyList& out);
    static bool fromValueMapAt(const ValueMap& map, int depth, PropertyList& out);
    static bool fromValueVectorAt(const ValueVector& vector, int depth, PropertyList& out);

    Type _type = Type::Dictionary;
    bool _singlePrecision = false;
    int64_t _integer = 0;  // also the boolean
    double _real = 0.0;    // also the date
    std::string _text;
    Array _array;
    Dictionary _dictionary;
};

}  // namespace mosaic
