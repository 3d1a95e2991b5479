// The engine log: whole lines however long, bounded retries, and a line
// written when the process has no memory left.
#include "core/Log.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "support/MemoryExhaustion.h"

namespace mosaic {
namespace {

TEST(Log, LinesOfEveryLengthArePrintedWhole) {
    // Around the first 16384-byte buffer, and far beyond it.
    for (size_t length : {0u, 1u, 16380u, 16381u, 16382u, 16383u, 16384u, 16385u, 200000u}) {
        const std::string message(length, 'm');
        testing::internal::CaptureStdout();
        log("%s", message.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), message + "\n") << length;
    }
}

TEST(Log, FormatsItsArguments) {
    testing::internal::CaptureStdout();
    log("OpenGL error 0x%04X in %s %d", 0x500u, "file.cpp", 12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGL error 0x0500 in file.cpp 12\n");
}

TEST(Log, PersistentFormatterErrorEndsWithoutOutput) {
    // A wide character the C locale cannot convert fails at every size; the
    // log must give up instead of growing for ever.
    const wchar_t wide[] = {static_cast<wchar_t>(0x20AC), 0};
    testing::internal::CaptureStdout();
    log("%ls", wide);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The lines that say an operation found no memory are written when there
// is none left.
TEST(Log, AShortLineIsWrittenWithNoMemoryLeft) {
    testing::internal::CaptureStdout();
    {
        testsupport::MemoryExhaustion exhaustion;
        if (!exhaustion.active()) {
            testing::internal::GetCapturedStdout();
            GTEST_SKIP() << "the address-space limit cannot be lowered here";
        }
        log("Texture2D::convertDataToFormat error: no memory for %zu pixels", size_t(65536));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Texture2D::convertDataToFormat error: no memory for 65536 pixels\n");
}

}  // namespace
}  // namespace mosaic
