// Decoded image data: the bytes of an image file (PNG, JPEG, TIFF, WebP, PVR,
// ETC1 in PKM, S3TC in DDS, ATITC in KTX, TGA, optionally inside gzip or TZC)
// turned into pixels a texture can be made from. Image files come from
// outside, so every size and length is checked against the real data and a
// bad file gives false with one log line.
// An image belongs to one thread at a time (the texture cache decodes on its
// loading thread); it never touches GL.
#pragma once

#include "core/Log.h"
#include "core/Ref.h"
#include "renderer/PixelFormat.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace mosaic {

// One level of a multi-level image.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

class Image : public Ref {
public:
    // The container that was detected (9 is not used).
    enum class Format : int {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    static constexpr int MIPMAP_MAX = 16;
    // Limits on what a file may ask for: the widest side of any level and the
    // largest buffer a load allocates (pixels of all levels, or a payload).
    static constexpr int kMaxSide = 16384;
    static constexpr std::int64_t kMaxDataBytes = std::int64_t(256) << 20;

    Image();
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Resolves path through the file utilities, records the full path and
    // decodes the file.
    bool loadFromFile(const std::string& path);
    // The same for a path that is already full (the texture cache's thread).
    bool loadFromFullPath(const std::string& fullPath);
    // Decodes an image file held in memory; the bytes are not changed.
    bool loadFromData(const unsigned char* data, ssize_t dataLen);
    // Takes width x height ready RGBA8888 pixels (four bytes each, whatever
    // bitsPerComponent says); dataLen must cover them.
    bool loadFromRawRgba(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMultiplied);

    static Format detectDataFormat(const unsigned char* data, ssize_t dataLen);

    // The width and height a picture file's header declares (PNG, JPEG,
    // TIFF, WebP or TGA), read without decoding, so that a picture too large
    // for its use is refused before its pixels take any memory. False when
    // no size can be read: a damaged or cut header, a GPU-compressed format,
    // or a file wrapped in gzip or TZC (read only by inflating it).
    static bool readDimensions(const unsigned char* data, ssize_t dataLen, std::uint32_t* width,
                               std::uint32_t* height);

    // Lowers the widest side this image may load (kMaxSide by default) for
    // the loads that follow: a picture with a wider side is refused as soon
    // as its size is read, before its pixels are allocated.
    void setMaxSide(int side);

    // Whether renderFormat is a GPU-compressed format; false for formats
    // outside the pixel-format table.
    bool isCompressed() const;

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return ssize_t(_dataLen); }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    // Whether version 2 PVR files (which carry no flag of their own) hold
    // premultiplied colours. Set on the main thread before images load.
    static void setPvrHasPremultipliedAlpha(bool haveAlphaPremultiplied);

private:
    // Frees every buffer and returns to the state of a new image (the file
    // path is kept).
    void clearPixels();
    // Logs "Image::<operation>: <message>" and returns false.
    bool fail(const char* operation, const char* format, ...) MOSAIC_FORMAT_PRINTF(3, 4);
    bool checkSize(const char* operation, std::int64_t width, std::int64_t height);

    bool decodeData(const unsigned char* data, std::size_t dataLen);
    bool decodePng(const unsigned char* data, std::size_t dataLen);
    bool decodeJpeg(const unsigned char* data, std::size_t dataLen);
    bool decodeTiff(const unsigned char* data, std::size_t dataLen);
    bool decodeWebp(const unsigned char* data, std::size_t dataLen);
    bool decodePvr(const unsigned char* data, std::size_t dataLen);
    bool decodePvrV2(const unsigned char* data, std::size_t dataLen);
    bool decodePvrV3(const unsigned char* data, std::size_t dataLen);
    bool decodeEtc(const unsigned char* data, std::size_t dataLen);
    bool decodeS3tc(const unsigned char* data, std::size_t dataLen);
    bool decodeAtitc(const unsigned char* data, std::size_t dataLen);
    bool decodeTga(const unsigned char* data, std::size_t dataLen);
    // Shared by the DDS and KTX loaders.
    struct BlockLevels;
    bool loadBlockLevels(const char* operation, const unsigned char* data, std::size_t dataLen,
                         const BlockLevels& levels);
    // Shared by both PVR versions.
    struct PvrLevels;
    bool loadPvrLevels(const char* operation, const unsigned char* payload, std::size_t payloadLen,
                       const PvrLevels& levels);

    unsigned char* _data = nullptr;
    std::int64_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;
    int _maxSide = kMaxSide;  // not cleared with the pixels: it holds for every load
};

}  // namespace mosaic
