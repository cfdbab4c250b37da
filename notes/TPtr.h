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
        if (this != &other) {
            TPtr copy(other);
            Swap(copy);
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
    void Swap(TPtr& other)
    {
        T* object = Object;
        long* count = Count;
        Object = other.Object;
        Count = other.Count;
        other.Object = object;
        other.Count = count;
    }
    void Release()
    {
        if (Count && --*Count == 0) {
            delete Object;
            delete Count;
        }
        Object = nullptr;
        Count = nullptr;
    }

    T* Object = nullptr;
    long* Count = nullptr;
};
