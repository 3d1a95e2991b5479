// The running system's name for the support mail: the distribution's from
// an os-release text, joined with the kernel's, each part optional.
#include "kit/SystemName.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace {

// PRETTY_NAME is taken whole when present; otherwise NAME is joined by a space to VERSION, or to
// VERSION_ID as in "Alpine 3.20.1". Values may stand in double quotes, single quotes or none, and
// a backslash before a quote is dropped. Text without a usable line gives an empty name.
TEST(SystemName, DistributionFromOsRelease) {
    const struct {
        const char* osRelease;
        const char* name;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME='Fedora Linux'\nVERSION=\"40 (Workstation Edition)\"\n", "Fedora Linux 40 (Workstation Edition)"},
        {"NAME=Alpine\nVERSION_ID=3.20.1\n", "Alpine 3.20.1"},
        {"# comment\nNAME=\"Arch Linux\"\n", "Arch Linux"},
        {"PRETTY_NAME=\"say \\\"hi\\\"\"\n", "say \"hi\""},
        {"", ""},
        {"garbage without equals\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::distributionName(c.osRelease), c.name) << c.osRelease;
}

TEST(SystemName, PartsJoinedAndTheRunningSystemNamed) {
    EXPECT_EQ(kit::systemName("Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
    // An empty part takes its separator with it: no leading comma here, no trailing one below.
    EXPECT_EQ(kit::systemName("", "Linux", "6.1.0"), "Linux 6.1.0");
    EXPECT_EQ(kit::systemName("Debian GNU/Linux 12", "", ""), "Debian GNU/Linux 12");

    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const std::string running = kit::systemName();
    const std::string kernel = std::string(system.sysname) + " " + system.release;
    // Guards the subtraction below: a shorter name would wrap the unsigned offset and make substr
    // throw.
    ASSERT_GE(running.size(), kernel.size());
    EXPECT_EQ(running.substr(running.size() - kernel.size()), kernel) << running;
}

}  // namespace
