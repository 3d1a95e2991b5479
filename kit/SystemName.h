// The name and version of the system the program runs on, for the support
// mail: the distribution's from os-release ("Debian GNU/Linux 12
// (bookworm)") and the kernel's from uname ("Linux 6.1.0-18-amd64"), as
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64". Safe from any
// thread.
#pragma once

#include <string>

namespace kit {

// From the first os-release file found (/etc/os-release, then
// /usr/lib/os-release) and uname.
std::string systemName();

// The distribution's name in an os-release text: PRETTY_NAME, else NAME and
// VERSION (or VERSION_ID); "" when it names none.
std::string distributionName(const std::string& osRelease);

// The two parts joined; either may be empty.
std::string systemName(const std::string& distribution, const std::string& kernelName,
                       const std::string& kernelRelease);

}  // namespace kit
