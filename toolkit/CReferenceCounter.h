#pragma once

// The reference count shared by views, bitmaps and the frame: it starts at 1 (the creator's
// reference); remember() adds one, forget() removes one and destroys the object when the
// count drops from 1. User-interface thread only.
class CReferenceCounter {
public:
    CReferenceCounter() = default;
    virtual ~CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;

    void remember() { ++nbReference; }
    void forget()
    {
        if (nbReference > 1)
            --nbReference;
        else
            delete this;
    }
    long getNbReference() const { return nbReference; }

private:
    long nbReference = 1;
};
