// The process-wide registry from a widget class name to a function that
// creates an instance of it. The widget classes register from static
// initialisers before main; the director's destruction deletes the registry.
// Engine thread only (registration runs before any other thread exists).
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace mosaic {

class ObjectFactory {
public:
    using Creator = Ref* (*)();
    using CreatorFunction = std::function<Ref*()>;

    // One registration. Constructing a record from a name and a creator
    // registers a copy with the factory at once, so a class keeps one as a
    // static object of its source file.
    struct TypeRecord {
        TypeRecord() = default;
        TypeRecord(const std::string& name, Creator creator);
        TypeRecord(const std::string& name, const CreatorFunction& creatorFunction);

        std::string className;
        Creator creator = nullptr;
        CreatorFunction creatorFunction;
    };

    // Created on first use.
    static ObjectFactory* getInstance();
    // Deletes the registry; harmless when there is none.
    static void destroyInstance();

    virtual ~ObjectFactory() = default;

    // The first registration of a name wins; later ones, and records
    // without a name, are ignored.
    void registerType(const TypeRecord& record);
    // A new autoreleased instance of the named class, or null (logged) when
    // the name is not registered.
    Ref* createObject(const std::string& className) const;
    bool isRegistered(const std::string& className) const { return _types.count(className) != 0; }

private:
    ObjectFactory();

    std::unordered_map<std::string, TypeRecord> _types;
};

}  // namespace mosaic
