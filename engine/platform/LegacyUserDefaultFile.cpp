// LegacyUserDefaultFile: the old XML file, parsed once with tinyxml2.
#include "platform/LegacyUserDefaultFile.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "kit/AtomicFile.h"
#include "platform/FileUtils.h"

namespace mosaic {

// Serves settings out of an old XML file while its entries are moved elsewhere. The first find
// that meets the file parses it into _document; remove edits only that tree, and save writes it
// back. Once the tree has no entries left, the next find deletes the file. A remove before any
// successful find does nothing, since it does not load.
LegacyUserDefaultFile::LegacyUserDefaultFile(std::string path) : _path(std::move(path)) {}

LegacyUserDefaultFile::~LegacyUserDefaultFile() = default;

bool LegacyUserDefaultFile::load() {
    if (_read) {
        return _document != nullptr;
    }
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(_path)) {
        return false;
    }
    // Set only once the file exists, so a missing file is looked for again, while an empty or
    // malformed one is not retried.
    _read = true;
    const std::string content = files->getStringFromFile(_path);
    if (content.empty()) {
        log("can not read xml file");
        return false;
    }
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    document->Parse(content.data(), content.size());
    if (!document->RootElement()) {
        log("read root node error");
        return false;
    }
    // A non-null _document therefore has a root element, which find and remove rely on without
    // checking.
    _document = std::move(document);
    return true;
}

LegacyUserDefaultFile::Entry LegacyUserDefaultFile::find(const char* key, std::string& text) {
    if (!key || !load()) {
        return Entry::None;
    }
    const tinyxml2::XMLElement* root = _document->RootElement();
    if (!root->FirstChildElement()) {
        // Every value has moved out: the file has served its purpose.
        std::remove(_path.c_str());
        _document.reset();
        return Entry::None;
    }
    for (const tinyxml2::XMLElement* entry = root->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        if (std::strcmp(entry->Name(), key) != 0) {
            continue;
        }
        if (!entry->FirstChild()) {
            return Entry::Empty;
        }
        text = entry->FirstChild()->Value();
        return Entry::Text;
    }
    return Entry::None;
}

void LegacyUserDefaultFile::remove(const std::string& key) {
    if (!_document) {
        return;
    }
    tinyxml2::XMLElement* root = _document->RootElement();
    for (tinyxml2::XMLElement* entry = root->FirstChildElement(); entry;) {
        // Fetched first because DeleteChild destroys the entry. The loop goes on to the end, so
        // repeated entries go too.
        tinyxml2::XMLElement* next = entry->NextSiblingElement();
        if (key == entry->Name()) {
            root->DeleteChild(entry);
            _changed = true;
        }
        entry = next;
    }
}

bool LegacyUserDefaultFile::save() {
    if (!_document || !_changed) {
        return true;
    }
    tinyxml2::XMLPrinter printer;
    _document->Print(&printer);
    // Replaced in one step: a crash while rewriting must not lose the
    // values that have not moved yet.
    if (!kit::writeFileAtomically(_path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1))) {
        log("LegacyUserDefaultFile::save: could not rewrite %s; the store remembers the entries it took, so "
            "they stay ignored", _path.c_str());
        return false;
    }
    _changed = false;
    return true;
}

}  // namespace mosaic
