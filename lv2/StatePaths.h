#pragma once

// The recording's file name through the host's path features (LV2 state): a new recording's
// file is made inside the host's folder for this instance (state:makePath, given at
// instantiation), and the name is stored relative to the saved state (state:mapPath's abstract
// path on save, its absolute path on restore), so that every instance of every session records
// into its own file and a saved session carries its take. A host without these features gets
// the names as they are.
//
// Threads: everything here allocates and may touch the file system (the host creates folders
// when it makes a path): instantiation, activation, save and restore only, never the audio
// thread.

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstddef>
#include <optional>
#include <string>

class StatePaths {
public:
    // Keeps the host's state:makePath and state:freePath from the instantiation features (the
    // host keeps them alive with the instance).
    explicit StatePaths(const LV2_Feature* const* features);

    // The absolute path of a new file `name` in the host's folder for this instance; none when
    // the host makes no paths at any time or gives no absolute one (Ardour answers the bare
    // name until the plug-in is part of a session: the caller asks again later).
    std::optional<std::string> makeFile(const char* name) const;

    // The name as save stores it: the host's abstract path (relative to the state, where the
    // host keeps the file), or the name itself without state:mapPath.
    static std::string abstractName(const std::string& name, const LV2_Feature* const* features);

    // The name a stored value of `size` bytes gives on restore: the host's absolute path, or
    // the stored name itself without state:mapPath. None for a malformed value: empty, not
    // ended by its one terminating zero, longer than `maxLength` bytes, or one the host cannot
    // map to an absolute path.
    static std::optional<std::string> restoredName(const void* value, std::size_t size,
        std::size_t maxLength, const LV2_Feature* const* features);

private:
    const LV2_State_Make_Path* makePath;
    const LV2_State_Free_Path* freePath;
};
