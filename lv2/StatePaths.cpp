#include "lv2/StatePaths.h"

#include "lv2/Lv2Features.h"

#include <cstdlib>
#include <cstring>

namespace {

// Takes a path the host returned and frees it as the host asks (free() for hosts that pass no
// state:freePath, as Ardour at instantiation).
std::optional<std::string> takePath(char* path, const LV2_State_Free_Path* freePath)
{
    if (!path)
        return std::nullopt;
    std::string taken(path);
    if (freePath)
        freePath->free_path(freePath->handle, path);
    else
        std::free(path);
    return taken;
}

const LV2_State_Free_Path* freeFeature(const LV2_Feature* const* features)
{
    return lv2features::find<const LV2_State_Free_Path>(features, LV2_STATE__freePath);
}

} // namespace

StatePaths::StatePaths(const LV2_Feature* const* features)
    // The makePath a host passes to save lives only within that call and names a file of the
    // saved state: the recording is written later, so only the instantiation's will do.
    : makePath(lv2features::find<const LV2_State_Make_Path>(features, LV2_STATE__makePath))
    , freePath(freeFeature(features))
{ }

std::optional<std::string> StatePaths::makeFile(const char* name) const
{
    if (!makePath)
        return std::nullopt;
    const std::optional<std::string> path
        = takePath(makePath->path(makePath->handle, name), freePath);
    if (!path || path->empty() || path->front() != '/')
        return std::nullopt;
    return path;
}

std::string StatePaths::abstractName(const std::string& name, const LV2_Feature* const* features)
{
    const auto* map = lv2features::find<const LV2_State_Map_Path>(features, LV2_STATE__mapPath);
    if (!map || name.empty())
        return name;
    return takePath(map->abstract_path(map->handle, name.c_str()), freeFeature(features))
        .value_or(name);
}

std::optional<std::string> StatePaths::restoredName(
    const void* value, std::size_t size, std::size_t maxLength, const LV2_Feature* const* features)
{
    const char* text = static_cast<const char*>(value);
    if (!text || size < 2 || size - 1 > maxLength
        || std::memchr(text, '\0', size) != text + size - 1)
        return std::nullopt;
    const auto* map = lv2features::find<const LV2_State_Map_Path>(features, LV2_STATE__mapPath);
    if (!map)
        return std::string(text);
    std::optional<std::string> path
        = takePath(map->absolute_path(map->handle, text), freeFeature(features));
    if (!path || path->empty() || path->front() != '/' || path->size() > maxLength)
        return std::nullopt;
    return path;
}
