// The push service's stand-in: the device token the application is handed
// when it registers for remote notifications (after asking the player for
// the notification permission). FilePushRegistration makes a random token
// once and keeps it in the user folder, so every run of one installation has
// the same token; FixedPushRegistration (tests) gives a fixed one. A token
// identifies the installation: it is never written to a log.
// Engine thread only.
#pragma once

#include <string>

namespace kit {

class PushRegistration {
public:
    virtual ~PushRegistration() = default;
    // The token's description text as the system hands it over: 32 bytes
    // in lower-case hex, four bytes to a group, the groups apart by spaces,
    // all in angle brackets ("<0a1b2c3d 4e5f6071 ...>"); "" when there is
    // none to be had.
    virtual std::string deviceToken() = 0;

    static constexpr size_t kTokenBytes = 32;
    // The description text of the bytes.
    static std::string describe(const unsigned char* bytes, size_t size);
};

class FilePushRegistration : public PushRegistration {
public:
    explicit FilePushRegistration(std::string folder) : _folder(std::move(folder)) {}
    // The token as 64 hex digits and a newline.
    std::string path() const { return _folder + "/push-token"; }
    // Read from the file; made and kept there when the file is missing or
    // damaged (a damaged one is logged). A token that cannot be kept still
    // serves this run.
    std::string deviceToken() override;

private:
    std::string _folder;
    std::string _token;  // the description, once known
};

class FixedPushRegistration : public PushRegistration {
public:
    static constexpr const char* kToken =
        "<00112233 44556677 8899aabb ccddeeff 00112233 44556677 8899aabb ccddeeff>";
    std::string deviceToken() override { return kToken; }
};

}  // namespace kit
