// Reads a whole regular file into memory: the one reader under the engine's
// file utilities, the defaults store and the downloader's resume data.
// Checks that the path names a regular file (a folder or a pipe is refused
// without blocking) and that it is no larger than the caller allows.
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
};

// `room(size)` is called once with the file's size and returns where its
// bytes go (null when there is no memory). `*length` gets the number of
// bytes read, which is short of the size only after ReadFailed.
WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize,
                            const std::function<void*(size_t)>& room, size_t* length);

// The same into a string; on failure the string is empty.
WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize, std::string& bytes);

}  // namespace kit
