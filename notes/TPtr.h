#pragma once

// A reference-counted holder: the object and a shared count. The last holder deletes the
// object (through its virtual destructor) and the count.
template <class T>
class TPtr {
public:
    TPtr() = default;
    explicit TPtr(T* object)
        : Object(object)
        , Count(object ? new long(1) : nullptr)
    {
    }
    TPtr(const TPtr& other)
        : Object(other.Object)
        , Count(other.Count)
    {
        if (Count)
            ++*Count;
    }
    TPtr& operator=(const TPtr& other)
    {
        if (Count != other.Count) {
            if (other.Count)
                ++*other.Count;
            Release();
            Object = other.Object;
            Count = other.Count;
        }
        return *this;
    }
    ~TPtr() { Release(); }

    T* Get() const { return Object; }
    T* operator->() const { return Object; }
    T& operator*() const { return *Object; }
    explicit operator bool() const { return Object != nullptr; }
    long UseCount() const { return Count ? *Count : 0; }

private:
    // Kept out of line: inlined into a caller that drops several holders, GCC 12 cannot see
    // that only the last one deletes and warns of a use after free.
    [[gnu::noinline]] void Release()
    {
        long* count = Count;
        T* object = Object;
        Object = nullptr;
        Count = nullptr;
        if (count && --*count == 0) {
            delete object;
            delete count;
        }
    }

    T* Object = nullptr;
    long* Count = nullptr;
};
