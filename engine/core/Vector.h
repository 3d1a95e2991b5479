// The engine's vector of reference-counted pointers (node children, the scene
// stack, game lists). It owns one reference to each element: inserting
// retains, removing and destroying release. Engine thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Ref.h"

namespace mosaic {

template <class T>
class Vector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() { checkElementType(); }
    explicit Vector(std::size_t capacity) {
        checkElementType();
        _data.reserve(capacity);
    }
    Vector(const Vector& other) : _data(other._data) {
        checkElementType();
        retainAll();
    }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { checkElementType(); }
    ~Vector() { releaseAll(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // Retain first so an element shared by both survives the release.
            for (T object : other._data) object->retain();
            releaseAll();
            _data = other._data;
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            releaseAll();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    // --- Size and access (no reference-count changes) ---
    void reserve(std::size_t n) { _data.reserve(n); }
    std::size_t capacity() const { return _data.capacity(); }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    T at(std::size_t index) const { return _data[index]; }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Position of the first element equal to the pointer, or -1.
    std::ptrdiff_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : it - _data.begin();
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    const std::vector<T>& data() const { return _data; }

    // --- Changes (retain on insert, release on removal) ---
    void pushBack(T object) {
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other) {
        for (T object : other._data) {
            _data.push_back(object);
            object->retain();
        }
    }
    void insert(std::size_t index, T object) {
        _data.insert(_data.begin() + index, object);
        object->retain();
    }
    void popBack() {
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // The gap is closed before the release, so a destructor that the
    // release runs never sees a dangling element here.
    void erase(std::size_t index) {
        T object = _data[index];
        _data.erase(_data.begin() + index);
        object->release();
    }
    iterator erase(iterator position) {
        std::ptrdiff_t index = position - _data.begin();
        erase(static_cast<std::size_t>(index));
        return _data.begin() + index;
    }
    iterator erase(iterator first, iterator last) {
        std::ptrdiff_t index = first - _data.begin();
        std::vector<T> removed(first, last);
        _data.erase(first, last);
        for (T object : removed) object->release();
        return _data.begin() + index;
    }
    // Removes the first element equal to the pointer, or every one of them.
    void eraseObject(T object, bool removeAll = false) {
        if (removeAll) {
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    it = _data.erase(it);
                    object->release();
                } else {
                    ++it;
                }
            }
            return;
        }
        auto it = std::find(_data.begin(), _data.end(), object);
        if (it != _data.end()) {
            _data.erase(it);
            object->release();
        }
    }

    // Stores the new element in place of the old one. The new one is
    // retained first so replacing an element with itself cannot free it.
    void replace(std::size_t index, T object) {
        object->retain();
        T old = _data[index];
        _data[index] = object;
        old->release();
    }

    void swap(std::size_t index1, std::size_t index2) { std::swap(_data[index1], _data[index2]); }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

    // Releases every element from first to last, then empties the storage.
    void clear() { releaseAll(); }

private:
    static void checkElementType() {
        // Checked here rather than at class scope so a class can hold a
        // Vector of its own (still incomplete) type.
        static_assert(std::is_pointer<T>::value, "Vector holds pointers");
        static_assert(std::is_base_of<Ref, std::remove_pointer_t<T>>::value,
                      "Vector elements derive from Ref");
    }
    void retainAll() {
        for (T object : _data) object->retain();
    }
    void releaseAll() {
        // Moved out first: a release may destroy an object whose destructor
        // touches this vector again.
        std::vector<T> released;
        released.swap(_data);
        for (T object : released) object->release();
    }

    std::vector<T> _data;
};

}  // namespace mosaic
