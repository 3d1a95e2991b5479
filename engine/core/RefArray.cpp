// Growable array of retained Ref pointers; see RefArray.h.
#include "core/RefArray.h"

#include <cstdlib>
#include <cstring>

#include "core/Ref.h"

namespace mosaic {

namespace {
void reallocateItems(RefArray* array) {
    array->items =
        static_cast<Ref**>(std::realloc(array->items, sizeof(Ref*) * array->capacity));
}
}  // namespace

RefArray* refArrayCreate(int64_t capacity) {
    if (capacity == 0) capacity = 7;
    RefArray* array = static_cast<RefArray*>(std::malloc(sizeof(RefArray)));
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<Ref**>(std::calloc(capacity, sizeof(Ref*)));
    return array;
}

void refArrayDestroy(RefArray** array) {
    if (!array || !*array) return;
    refArrayReleaseAll(*array);
    std::free((*array)->items);
    std::free(*array);
    *array = nullptr;
}

void refArrayReleaseAll(RefArray* array) {
    // The count drops before each release, so a destructor that looks at the
    // array never finds the element being released.
    while (array->count > 0) {
        --array->count;
        array->items[array->count]->release();
    }
}

void refArrayGrow(RefArray* array) {
    array->capacity *= 2;
    reallocateItems(array);
}

void refArrayReserveExtra(RefArray* array, int64_t extra) {
    bool grown = false;
    while (array->capacity < array->count + extra) {
        array->capacity *= 2;
        grown = true;
    }
    if (grown) reallocateItems(array);
}

int64_t refArrayIndexOf(const RefArray* array, const Ref* object) {
    for (int64_t i = 0; i < array->count; ++i) {
        if (array->items[i] == object) return i;
    }
    return -1;
}

bool refArrayContains(const RefArray* array, const Ref* object) {
    return refArrayIndexOf(array, object) != -1;
}

void refArrayAppend(RefArray* array, Ref* object) {
    // Callers reserve room first; growing here keeps a forgotten reserve
    // from writing past the slots.
    if (array->count == array->capacity) refArrayGrow(array);
    object->retain();
    array->items[array->count] = object;
    ++array->count;
}

void refArrayRemoveAt(RefArray* array, int64_t index, bool releaseObject) {
    Ref* removed = array->items[index];
    --array->count;
    std::memmove(&array->items[index], &array->items[index + 1],
                 sizeof(Ref*) * (array->count - index));
    // Released after the array is consistent again: the release may run a
    // destructor that touches this array.
    if (releaseObject && removed) removed->release();
}

}  // namespace mosaic
