#pragma once

#include <cstddef>
#include <utility>

// An owning fixed-size array that does not store its length: the owner knows the count.
// All per-note storage of the detector lives in these, allocated once at construction, so
// the pointers handed out through Data() stay valid until the next Resize() or destruction.
//
// Elements are value-initialised (zero for arithmetic types), so a fresh array never holds
// indeterminate values.
template <typename T>
class TAutoArray {
public:
    TAutoArray() noexcept = default;

    // Allocates `count` elements. Any thread; never on the audio path.
    explicit TAutoArray(std::size_t count) : Block(new T[count]()) {}

    virtual ~TAutoArray() { delete[] Block; }

    TAutoArray(const TAutoArray&) = delete;
    TAutoArray& operator=(const TAutoArray&) = delete;

    TAutoArray(TAutoArray&& other) noexcept : Block(std::exchange(other.Block, nullptr)) {}
    TAutoArray& operator=(TAutoArray&& other) noexcept
    {
        if (this != &other) {
            delete[] Block;
            Block = std::exchange(other.Block, nullptr);
        }
        return *this;
    }

    // Replaces the block by a fresh one of `count` elements; nothing of the old contents is
    // kept. The new block is allocated before the old one is released, so a failed
    // allocation leaves the array as it was.
    void Resize(std::size_t count)
    {
        T* fresh = new T[count]();
        delete[] Block;
        Block = fresh;
    }

    T& operator[](std::size_t i) noexcept { return Block[i]; }
    const T& operator[](std::size_t i) const noexcept { return Block[i]; }

    // The first element, or null for an empty array.
    T* Data() noexcept { return Block; }
    const T* Data() const noexcept { return Block; }

private:
    T* Block = nullptr;
};
