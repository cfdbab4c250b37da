#pragma once

// Looking up the features a host passes to the plug-in.

#include <lv2/core/lv2.h>

#include <cstring>

namespace lv2features {

// The data of the feature `uri` in the host's null-terminated list, or null when the host
// passes none (or no list).
template <typename T> T* find(const LV2_Feature* const* features, const char* uri)
{
    for (int i = 0; features && features[i]; ++i) {
        if (std::strcmp(features[i]->URI, uri) == 0)
            return static_cast<T*>(features[i]->data);
    }
    return nullptr;
}

} // namespace lv2features
