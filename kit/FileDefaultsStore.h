// The real defaults store: one file, replaced atomically on every save
// (temporary file, fsync, rename, folder fsync), readable only by the user.
// Temporaries left by a process killed mid-save are removed on load; one a
// live save still holds (in this process or another) is left alone. An
// unusable file is renamed to <file>.corrupt-<n> and kept; one this process
// may not read loads as Denied and is for its owner to deal with. Until the
// player is told of a kept copy, <file>.untold names it: written before the
// rename, so no end of the process between the two leaves the copy untold.
// One object per file; not safe to use from two threads at once.
#pragma once

#include "kit/DefaultsStore.h"

namespace kit {

class FileDefaultsStore final : public DefaultsStore {
public:
    explicit FileDefaultsStore(std::string path);

    LoadResult load(std::string& bytes) override;
    bool save(const std::string& bytes) override;
    std::string setAside() override;
    std::string untoldSetAside() override;
    void setAsideTold() override;
    std::string location() const override { return _path; }

private:
    void removeStaleTemporaries() const;
    std::string untoldPath() const { return _path + ".untold"; }
    static void removeIfAbandoned(const std::string& temporary);

    std::string _path;
    std::string _folder;  // ends in "/"
    std::string _fileName;
};

}  // namespace kit
