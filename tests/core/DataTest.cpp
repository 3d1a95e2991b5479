// Data buffer ownership and the resizable adapter used by file reads.
#include "core/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace mosaic {
namespace {

// The memory comes from malloc and passes to the Data that adopts it. The terminating zero is left
// out, so the bytes must be compared by length and not as a string.
unsigned char* mallocBytes(const char* text) {
    const size_t n = std::strlen(text);
    auto* p = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(p, text, n);
    return p;
}

TEST(Data, CopyOfAnEmptyDataIsEmpty) {
    Data empty;
    Data copy(empty);
    EXPECT_TRUE(copy.isNull());
    EXPECT_TRUE(Data::Null.isNull());
}

TEST(Data, CopyWithZeroSizeKeepsTheOldContents) {
    Data d;
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(d.copy(bytes, 3), 3);
    // Zero and negative sizes return 0 and leave the buffer alone, so copy cannot be used to empty
    // a Data.
    EXPECT_EQ(d.copy(bytes, 0), 0);
    EXPECT_EQ(d.copy(bytes, -5), 0);
    ASSERT_EQ(d.getSize(), 3);
    EXPECT_EQ(d.getBytes()[2], 3);
}

TEST(Data, CopyOfOwnBufferOnlyChangesTheSize) {
    Data d;
    d.adoptBuffer(mallocBytes("abcdef"), 6);
    unsigned char* before = d.getBytes();
    // Given its own start address, copy keeps the buffer in place and shortens the size from 6 to
    // 3.
    EXPECT_EQ(d.copy(d.getBytes(), 3), 3);
    EXPECT_EQ(d.getBytes(), before);
    EXPECT_EQ(d.getSize(), 3);
}

TEST(Data, CopyFromInsideOwnBufferIsSafe) {
    Data d;
    d.adoptBuffer(mallocBytes("abcdef"), 6);
    // The source lies inside the buffer being replaced, so its bytes must be saved before that
    // memory is freed or overwritten.
    d.copy(d.getBytes() + 2, 4);
    ASSERT_EQ(d.getSize(), 4);
    EXPECT_EQ(std::memcmp(d.getBytes(), "cdef", 4), 0);
}

TEST(Data, CopiesAreIndependent) {
    Data a;
    a.adoptBuffer(mallocBytes("xyz"), 3);
    Data b(a);
    b.getBytes()[0] = 'Q';
    EXPECT_EQ(a.getBytes()[0], 'x');
    Data c;
    c = a;
    EXPECT_EQ(c.getSize(), 3);
    // Assigning an empty Data does empty the target, unlike copy with a size of zero.
    c = Data();
    EXPECT_TRUE(c.isNull());
}

TEST(Data, MoveLeavesTheSourceEmpty) {
    Data a;
    a.adoptBuffer(mallocBytes("move"), 4);
    unsigned char* bytes = a.getBytes();
    // The same address afterwards shows that the buffer itself changed hands and no bytes were
    // copied.
    Data b(std::move(a));
    EXPECT_TRUE(a.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(b.getBytes(), bytes);
    Data c;
    c.adoptBuffer(mallocBytes("old"), 3);
    c = std::move(b);
    EXPECT_EQ(c.getBytes(), bytes);
    EXPECT_EQ(c.getSize(), 4);
    // A move onto itself must not free the buffer or null it.
    c = std::move(c);
    EXPECT_EQ(c.getBytes(), bytes);
}

TEST(Data, TakeBufferHandsOverTheMemory) {
    Data d;
    d.adoptBuffer(mallocBytes("take"), 4);
    ssize_t size = 0;
    // After the call the memory belongs to the caller, who has to free it.
    unsigned char* bytes = d.takeBuffer(&size);
    EXPECT_EQ(size, 4);
    EXPECT_TRUE(d.isNull());
    std::free(bytes);

    d.adoptBuffer(mallocBytes("again"), 5);
    // The size argument may be left out, and a Data whose buffer was taken can adopt a new one.
    bytes = d.takeBuffer();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    std::free(bytes);
}

TEST(Data, AdapterResizesAndKeepsTheBytes) {
    Data d;
    d.adoptBuffer(mallocBytes("abc"), 3);
    ResizableBufferAdapter<Data> adapter(&d);
    // Growing may move the buffer, so pointers fetched before a resize must not be used after it.
    // The adapter and the Data have to agree on the new address.
    adapter.resize(1000);
    EXPECT_EQ(d.getSize(), 1000);
    EXPECT_EQ(adapter.buffer(), d.getBytes());
    EXPECT_EQ(std::memcmp(d.getBytes(), "abc", 3), 0);
    adapter.resize(2);
    EXPECT_EQ(d.getSize(), 2);
    // Resizing to zero leaves no buffer at all, so the Data counts as null.
    adapter.resize(0);
    EXPECT_TRUE(d.isNull());
}

TEST(Data, AdapterGrowsAnEmptyData) {
    Data d;
    // There is no old buffer to grow from here, so resize has to allocate the first one.
    ResizableBufferAdapter<Data> adapter(&d);
    adapter.resize(16);
    ASSERT_NE(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 16);
}

}  // namespace
}  // namespace mosaic
