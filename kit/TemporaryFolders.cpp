// A throw-away folder tree for tests.
#include "kit/TemporaryFolders.h"

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include "kit/PathNames.h"

namespace kit {

namespace {

// nftw stops at the first non-zero return, so one entry that can't be removed ends the walk and
// makes removeFolderTree return false.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

}  // namespace

bool removeFolderTree(const std::string& path) {
    // FTW_DEPTH visits a folder after its contents, which remove needs because it takes only empty
    // folders; FTW_PHYS reports a link itself instead of its target. The destructor passes an
    // empty path when no tree was made.
    return !path.empty() && ::nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

TemporaryFolders::TemporaryFolders(const std::string& resourceRoot) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/mosaic-folders-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so from here on pattern is the real
    // folder.
    if (!::mkdtemp(&pattern[0])) {
        std::fprintf(stderr, "kit::TemporaryFolders: cannot make %s\n", pattern.c_str());
        return;
    }
    _base = pattern + "/";
    _resourceRoot = withTrailingSlash(resourceRoot.empty() ? _base + "resources/" : resourceRoot);
    for (const std::string& folder : {_base + "resources/", documents(), caches(), preferences()}) {
        makeFolders(folder, 0700);
    }
}

TemporaryFolders::~TemporaryFolders() {
    removeFolderTree(_base);
}

}  // namespace kit
