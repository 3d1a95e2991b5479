// libFuzzer entry for image decoding: every input goes through
// Image::loadFromData, and a load that reports success must hold as many
// readable bytes as it claims. Seeds (ImageFuzzer.seeds): a few of the
// bundle's images and the fixtures the image tests write to
// test-output/image-corpus.
#include "renderer/Image.h"
#include "renderer/ZipHelper.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failed loads log one line each; libFuzzer reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    // Lets enciphered containers reach the decoders (the key of the seeds).
    mosaic::ZipHelper::setTzcKey(1, 2, 3, 4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mosaic::Image* image = new mosaic::Image();
    if (image->loadFromData(data, ssize_t(size))) {
        if (!image->getData() || image->getDataLen() <= 0 || image->getWidth() <= 0 || image->getHeight() <= 0) {
            std::abort();
        }
        volatile unsigned sum = 0;
        for (ssize_t i = 0; i < image->getDataLen(); ++i) sum += image->getData()[i];
        for (int level = 0; level < image->getNumberOfMipmaps(); ++level) {
            const mosaic::MipmapInfo& m = image->getMipmaps()[level];
            for (int i = 0; i < m.len; ++i) sum += m.address[i];
        }
    }
    image->release();
    return 0;
}
