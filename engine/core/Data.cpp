// Data: the owned malloc'ed buffer, and its resizable adapter for file reads.
#include "core/Data.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace mosaic {

const Data Data::Null;

Data::Data(const Data& other) { copy(other._bytes, other._size); }

Data::Data(Data&& other) noexcept { *this = std::move(other); }

Data::~Data() { clear(); }

Data& Data::operator=(const Data& other) {
    if (this == &other) return *this;
    if (other.isNull()) {
        clear();
    } else {
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this == &other) return *this;
    if (_bytes != other._bytes) std::free(_bytes);
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
    return *this;
}

ssize_t Data::copy(const unsigned char* bytes, ssize_t size) {
    if (size <= 0 || !bytes) return 0;
    if (bytes != _bytes) {
        unsigned char* fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (!fresh) return 0;  // keep the old contents rather than lose them
        std::memcpy(fresh, bytes, static_cast<size_t>(size));
        std::free(_bytes);
        _bytes = fresh;
    }
    _size = size;
    return _size;
}

void Data::adoptBuffer(unsigned char* bytes, ssize_t size) {
    _bytes = bytes;
    _size = size;
}

unsigned char* Data::takeBuffer(ssize_t* size) {
    unsigned char* bytes = _bytes;
    if (size) *size = _size;
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

void Data::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

void ResizableBufferAdapter<Data>::resize(size_t size) {
    if (static_cast<ssize_t>(size) == _data->getSize()) return;
    if (size == 0) {
        // realloc(p, 0) frees p and may return null, which would leave the
        // Data holding a freed pointer.
        _data->clear();
        return;
    }
    void* grown = std::realloc(_data->getBytes(), size);
    // realloc has already freed or moved the old block; adopting (rather than
    // copying) keeps it from being freed twice. On failure nothing changed.
    if (grown) _data->adoptBuffer(static_cast<unsigned char*>(grown), static_cast<ssize_t>(size));
}

}  // namespace mosaic
