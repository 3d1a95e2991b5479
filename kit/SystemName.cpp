// os-release and uname read into one line.
#include "kit/SystemName.h"

#include <sys/utsname.h>

#include <cstdint>
#include <map>
#include <sstream>

#include "kit/WholeFile.h"

namespace kit {

namespace {

// One os-release value: the text after "=", its quotes and backslash
// escapes removed.
std::string unquote(const std::string& value) {
    // Counts as quoted only when at least two characters long and both ends carry the same quote
    // mark; a lone " comes back as it is, and an unquoted value keeps its backslashes.
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front()) {
        return value;
    }
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash is dropped and the character after it taken literally, so \" gives ". The
        // bound keeps the closing quote out: in "a\" the backslash stands right before the end and
        // stays, giving a\.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

// os-release is a few hundred bytes; anything near this is not one.
constexpr std::uint64_t kOsReleaseMaxBytes = 64 * 1024;

}  // namespace

std::string distributionName(const std::string& osRelease) {
    std::map<std::string, std::string> values;
    std::istringstream lines(osRelease);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        // Splitting at the first "=" leaves later ones in the value. A key that appears twice
        // keeps its last value.
        values[line.substr(0, equals)] = unquote(line.substr(equals + 1));
    }
    // operator[] adds an empty string for an absent key, so a missing field and an empty one fall
    // through alike.
    if (!values["PRETTY_NAME"].empty()) return values["PRETTY_NAME"];
    std::string name = values["NAME"];
    const std::string version = !values["VERSION"].empty() ? values["VERSION"] : values["VERSION_ID"];
    // A version without a name is dropped, since the result would still be "".
    if (!name.empty() && !version.empty()) name += " " + version;
    return name;
}

std::string systemName(const std::string& distribution, const std::string& kernelName,
                       const std::string& kernelRelease) {
    std::string kernel = kernelName;
    if (!kernelRelease.empty()) kernel += (kernel.empty() ? "" : " ") + kernelRelease;
    if (distribution.empty()) return kernel;
    if (kernel.empty()) return distribution;
    return distribution + ", " + kernel;
}

std::string systemName() {
    std::string osRelease;
    // An empty first file counts as missing too, so the second path is tried for both cases.
    if (readWholeFile("/etc/os-release", kOsReleaseMaxBytes, osRelease) != WholeFileRead::Ok || osRelease.empty()) {
        readWholeFile("/usr/lib/os-release", kOsReleaseMaxBytes, osRelease);
    }
    utsname system{};
    // When uname fails both kernel parts are empty and systemName returns the distribution alone.
    const bool known = uname(&system) == 0;
    return systemName(distributionName(osRelease), known ? system.sysname : "", known ? system.release : "");
}

}  // namespace kit
