// The old XML settings file ("UserDefault.xml" in Caches) as UserDefault
// empties it: read and parsed at most once per run, however large it is and
// however often values are asked for; entries looked up by key; moved
// entries taken out and the file rewritten atomically, or removed once it
// holds no entry. Engine thread only.
#pragma once

#include <memory>
#include <string>

namespace tinyxml2 {
class XMLDocument;
}

namespace mosaic {

class LegacyUserDefaultFile {
public:
    enum class Entry {
        None,   // no file, a file that cannot be used, or no entry for the key
        Empty,  // an entry without a value
        Text,   // an entry and its text
    };

    explicit LegacyUserDefaultFile(std::string path);
    ~LegacyUserDefaultFile();

    LegacyUserDefaultFile(const LegacyUserDefaultFile&) = delete;
    LegacyUserDefaultFile& operator=(const LegacyUserDefaultFile&) = delete;

    // The key's entry; its text goes to `text`. Until the file is found each
    // call costs one existence test; once read, it is never read again.
    Entry find(const char* key, std::string& text);
    // Takes the key's entry out; the file keeps it until the next save.
    void remove(const std::string& key);
    // Writes the file without the entries taken out, in one step. False
    // (logged) when it cannot; nothing is lost then, the file stays as it was.
    bool save();

    const std::string& path() const { return _path; }

private:
    // True when the file has been read and has a root element.
    bool load();

    std::string _path;
    // Null until the file has been read, and again once it proved unusable
    // or was removed: it is read at most once per run.
    std::unique_ptr<tinyxml2::XMLDocument> _document;
    bool _read = false;
    bool _changed = false;
};

}  // namespace mosaic
