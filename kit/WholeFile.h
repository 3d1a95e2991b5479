// Reads a whole regular file into memory: the one reader under the engine's
// file utilities, the defaults store and the downloader's resume data, and
// the one for a file whose name came from outside (an image message's
// picture). Checks that the path names a regular file (a folder or a pipe is
// refused without blocking) and that it is no larger than the caller allows.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kit {

enum class WholeFileRead {
    Ok,
    OpenFailed,      // errno tells why (ENOENT: no such file)
    NotRegularFile,
    TooLarge,        // larger than maxSize
    ReadFailed,      // fstat or read failed, or the room could not be made
    Linked,          // readWholeFileInFolder: a symbolic link, or a file with another hard link
};

// `room(size)` is called once with the file's size and returns where its
// bytes go (null when there is no memory). `*length` gets the number of
// bytes read, which is short of the size only after ReadFailed.
WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize,
                            const std::function<void*(size_t)>& room, size_t* length);

// The same into a string; on failure the string is empty.
WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize, std::string& bytes);

// Reads the file `name` of `folder` into a string, where the name came from
// outside and may pick only a file that is the folder's own: it must be a
// plain file name (isPlainFileName; else OpenFailed with errno EINVAL), a
// symbolic link is not followed and a file with another hard link (the
// same file as one elsewhere) is refused, both as Linked. What is refused
// by what it is (a link, a pipe, a folder) is not opened. The folder is the
// caller's own and is opened as its path says.
WholeFileRead readWholeFileInFolder(const std::string& folder, const std::string& name, std::uint64_t maxSize,
                                    std::string& bytes);

}  // namespace kit
