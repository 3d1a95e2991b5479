// Owned byte buffer (malloc'ed) with its size: what file reads return and
// image decoders and the defaults store take. A plain value; used from one
// thread at a time (it may be handed to a background task and back).
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace mosaic {

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

    // Copies size bytes in (a no-op returning 0 when size <= 0); returns the
    // new size. Copying the Data's own buffer only changes the size.
    ssize_t copy(const unsigned char* bytes, ssize_t size);
    // Takes the buffer as it is, without copying or freeing a previous one;
    // it must come from malloc.
    void adoptBuffer(unsigned char* bytes, ssize_t size);
    // Hands the buffer to the caller and leaves this Data empty.
    unsigned char* takeBuffer(ssize_t* size = nullptr);

    void clear();
    bool isNull() const { return _bytes == nullptr || _size == 0; }

private:
    unsigned char* _bytes = nullptr;
    ssize_t _size = 0;
};

// Lets the file reader grow a buffer to a file's length without knowing its
// type.
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    virtual void resize(size_t size) = 0;
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter;

template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* data) : _data(data) {}
    // A failed realloc leaves the Data as it was.
    void resize(size_t size) override;
    void* buffer() const override { return _data->getBytes(); }

private:
    Data* _data;  // not owned
};

}  // namespace mosaic
