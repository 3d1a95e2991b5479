// Whole-file reads and writes and a patterned body, for the tests that check
// what ends up on disk (stores, downloads, the console's output files).
// Plain functions; any thread.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The file's bytes; empty when it cannot be opened.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the file's contents; the folder must exist. False when the file
// could not be opened or written.
inline bool writeFile(const std::string& path, const std::string& bytes) {
    return static_cast<bool>(std::ofstream(path, std::ios::binary) << bytes);
}

// True when the path names something, following links.
inline bool fileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// A body of the size whose bytes differ from their neighbours, so a range
// served from the wrong offset shows.
inline std::string patterned(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7) % 26);
    return body;
}

}  // namespace testsupport
