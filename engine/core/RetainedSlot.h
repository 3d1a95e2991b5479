// The one way a setter changes a member that holds a reference to a Ref:
// the new object is retained before the old one is released. Engine thread
// only, as reference counts are.
#pragma once

namespace mosaic {

// Makes `slot` hold `value` with one reference of its own. Retaining first
// keeps it safe when value is the object already held, or one only the old
// object kept alive.
template <typename T>
void setRetained(T*& slot, T* value) {
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

}  // namespace mosaic
