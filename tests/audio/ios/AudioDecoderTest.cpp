// The decoder the caches and streaming players read sound files with.
#include "audio/ios/AudioDecoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "../AudioTestSounds.h"

using mosaic::experimental::AudioDecoder;

namespace {

// Half a second of tone at 32000 Hz makes 32000 × 0.5 = 16000 frames. A frame holds one sample per
// channel, so stereo widens the frame to 2 × 2 = 4 bytes and leaves the frame count alone.
TEST(AudioDecoder, ReportsTheFileShapeAsSixteenBitFrames) {
    std::string path =
        audiotest::writeTone("decoder_stereo.wav", kit::AudioFileType::Wav, 2, 32000, 0.5);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.openFile(path.c_str()));
    EXPECT_TRUE(decoder.isOpened());
    EXPECT_EQ(decoder.getTotalFrames(), 16000u);
    EXPECT_EQ(decoder.getChannelCount(), 2u);
    EXPECT_EQ(decoder.getBytesPerFrame(), 4u);
    EXPECT_EQ(decoder.getSampleRate(), 32000u);
    decoder.close();
    EXPECT_FALSE(decoder.isOpened());
    // Closing must also forget the shape of the file, or a closed decoder would still report 16000
    // frames.
    EXPECT_EQ(decoder.getTotalFrames(), 0u);
}

// The file holds 8000 × 0.2 = 1600 frames, so after the seek to 1000 only 600 are left for a
// request of 1000. The return value counts real frames only; the other 400 must come back as
// silence.
TEST(AudioDecoder, ReadFullyStopsAtTheEndAndZeroFillsTheRest) {
    std::string path = audiotest::writeTone("decoder_mono.wav", kit::AudioFileType::Wav, 1, 8000, 0.2);
    std::vector<std::int16_t> expected = audiotest::tone(1, 8000, 1600);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.openFile(path.c_str()));
    ASSERT_TRUE(decoder.seekToFrame(1000));
    // The non-zero fill proves that the tail is written by the decoder: zeros found there cannot
    // be left over from the buffer.
    std::vector<std::int16_t> buffer(1000, 12345);
    EXPECT_EQ(decoder.readFramesFully(1000, reinterpret_cast<char*>(buffer.data())), 600u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 600, expected.begin() + 1000));
    // ASSERT ends the test at the first wrong sample, which avoids up to 400 failure messages.
    for (int i = 600; i < 1000; ++i) ASSERT_EQ(buffer[i], 0) << i;
}

TEST(AudioDecoder, RefusesBadArgumentsWithTheirLogLines) {
    struct Case {
        const char* what;
        // Each call carries its own expectation because the two methods signal refusal
        // differently: readFrames gives 0 and seekToFrame gives false.
        std::function<void(AudioDecoder&, char*)> call;
        const char* line;
    } cases[] = {
        {"read when closed", [](AudioDecoder& d, char* b) { EXPECT_EQ(d.readFrames(10, b), 0u); },
         "(!isOpened()) failed, message: decoder isn't openned"},
        {"seek when closed", [](AudioDecoder& d, char*) { EXPECT_FALSE(d.seekToFrame(0)); },
         "(!isOpened()) failed, message: decoder isn't openned"},
    };
    std::vector<char> buffer(4096);
    for (const Case& c : cases) {
        AudioDecoder decoder;
        // GoogleTest allows one stdout capture at a time, so each one has to be collected before
        // the next begins.
        testing::internal::CaptureStdout();
        c.call(decoder, buffer.data());
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.line), std::string::npos) << c.what;
    }

    std::string path = audiotest::writeTone("decoder_args.wav", kit::AudioFileType::Wav, 1, 8000, 0.1);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.openFile(path.c_str()));
    // These cases need an open decoder, or the closed check would answer first. Each has a single
    // bad argument: the null buffer comes with a valid count of 10, so only the buffer can be the
    // reason.
    struct OpenCase {
        std::uint32_t frames;
        char* destination;
        const char* line;
    } openCases[] = {
        {0, buffer.data(), "(framesToRead == 0) failed, message: frameToRead is 0"},
        {AudioDecoder::INVALID_FRAME_INDEX, buffer.data(),
         "(framesToRead == INVALID_FRAME_INDEX) failed, message: frameToRead is INVALID_FRAME_INDEX"},
        {10, nullptr, "(pcmBuf == nullptr) failed, message: pcmBuf is nullptr"},
    };
    for (const OpenCase& c : openCases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(decoder.readFrames(c.frames, c.destination), 0u);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string("E/AudioDecoder (")), std::string::npos) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    testing::internal::CaptureStdout();
    // The decoder is still open here, so the refusal comes from the frame index itself.
    EXPECT_FALSE(decoder.seekToFrame(AudioDecoder::INVALID_FRAME_INDEX));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "(frameOffset == INVALID_FRAME_INDEX) failed, message: frameIndex is "
                  "INVALID_FRAME_INDEX"),
              std::string::npos);
}

TEST(AudioDecoder, RefusesFilesItCannotDecode) {
    // The expected line for the missing and garbage files stops before the error number, so the
    // test does not depend on its value.
    struct Case {
        std::string path;
        const char* line;
    } cases[] = {
        {"", "(path == nullptr || strlen(path) == 0) failed, message: Invalid path!"},
        {audiotest::outputFolder() + "/decoder-missing.wav", "ExtAudioFileOpenURL FAILED, Error = "},
        {audiotest::writeGarbage("decoder_garbage.wav"), "ExtAudioFileOpenURL FAILED, Error = "},
        {audiotest::writeTone("decoder_quad.wav", kit::AudioFileType::Wav, 4, 8000, 0.1),
         "(channels > 2) failed, message: Unsupported Format, channel count is greater than "
         "stereo!"},
    };
    for (const Case& c : cases) {
        AudioDecoder decoder;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(decoder.openFile(c.path.c_str())) << c.path;
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // This matters most for the four-channel file, which is refused for its channel count and
        // must not stay open afterwards.
        EXPECT_FALSE(decoder.isOpened());
    }
    AudioDecoder decoder;
    // A null path is tried apart from the table, whose std::string member cannot hold one.
    EXPECT_FALSE(decoder.openFile(nullptr));
}

}  // namespace
