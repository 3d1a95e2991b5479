// Growable C array of Ref pointers that retains on append; holds a scheduler
// target's timers and an action-manager target's actions. Engine thread only.
#pragma once

#include <cstdint>

namespace mosaic {

class Ref;

struct RefArray {
    int64_t count;     // elements in use
    int64_t capacity;  // slots allocated; never 0
    Ref** items;
};

// A new array with that many zeroed slots (7 when 0 is asked for).
RefArray* refArrayCreate(int64_t capacity);
// Releases every element, frees the array and sets *array to null.
void refArrayDestroy(RefArray** array);
// Releases the elements, last first, leaving the array empty.
void refArrayReleaseAll(RefArray* array);
// Doubles the capacity.
void refArrayGrow(RefArray* array);
// Grows until `extra` more elements fit.
void refArrayReserveExtra(RefArray* array, int64_t extra);
// Index of the first slot equal to the pointer, or -1.
int64_t refArrayIndexOf(const RefArray* array, const Ref* object);
bool refArrayContains(const RefArray* array, const Ref* object);
// Retains and appends; the caller has made room (refArrayReserveExtra/Grow).
void refArrayAppend(RefArray* array, Ref* object);
// Removes the element at the index, releasing it when asked; later elements
// move down one place.
void refArrayRemoveAt(RefArray* array, int64_t index, bool releaseObject);

}  // namespace mosaic
