#pragma once

#include "toolkit/CFileSelector.h"

// The toolkit's file selector with the request's initial path handed to the system dialog as a
// file specification and the chosen file handed back as a path (on this platform both are
// paths, so the conversions copy). User-interface thread only; run blocks until the user
// answers.
class CNativeFileSelector : public CFileSelector {
public:
    using CFileSelector::CFileSelector;

    // Answers the number of files chosen (0 when cancelled); the chosen path is in the
    // request's return buffer.
    long run(VstFileSelect* request) override;
};
