// The resource lists of a game: one per kind, each a list of slots (a resource or empty)
// with a parallel list of names. The same operations serve every kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/Resource_Tables.h"

struct RResources;

// The typed list of a kind.
template <EResourceKind K> auto& ResourceList(RResources& resources) {
    if constexpr (K == kSounds) return resources.sounds;
    else if constexpr (K == kSprites) return resources.sprites;
    else if constexpr (K == kBackgrounds) return resources.backgrounds;
    else if constexpr (K == kPaths) return resources.paths;
    else if constexpr (K == kScripts) return resources.scripts;
    else if constexpr (K == kFonts) return resources.fonts;
    else if constexpr (K == kTimeLines) return resources.timeLines;
    else if constexpr (K == kObjects) return resources.objects;
    else return resources.rooms;
}

// The name, or "<undefined>" when the index holds no resource.
std::string ResourceName(const RResources& resources, EResourceKind kind, int64_t index);
// The first existing slot with exactly this name, else -1.
int32_t FindResource(const RResources& resources, EResourceKind kind, const std::string& name);
// The name a resource added while the game runs gets: "__newsprite3", ...
std::string NewResourceName(EResourceKind kind, int32_t index);

// The resource in slot `index`, or null.
template <EResourceKind K> auto* GetResource(RResources& resources, int64_t index) {
    auto& list = ResourceList<K>(resources);
    return ResourceExists(resources, K, index) && index < static_cast<int64_t>(list.size()) ? &list[index] : nullptr;
}

// Appends a slot with a fresh resource and its run-time name; `load` fills it. When `load`
// fails the slot is dropped again and the count restored. Returns the index or -1.
template <EResourceKind K, typename F> int32_t AddResource(RResources& resources, F load) {
    auto& list = ResourceList<K>(resources);
    const int32_t index = static_cast<int32_t>(resources.resourceNames[K].size());
    list.resize(index + 1);
    resources.resourceNames[K].push_back(NewResourceName(K, index));
    resources.resourceExists[K].push_back(true);
    if (load(list[index])) return index;
    list.resize(index);
    resources.resourceNames[K].pop_back();
    resources.resourceExists[K].pop_back();
    return -1;
}

// Loads new content into slot `index` (in range), making the resource when the slot is empty.
template <EResourceKind K, typename F> bool ReplaceResource(RResources& resources, int64_t index, F load) {
    auto& list = ResourceList<K>(resources);
    if (index < 0 || index >= static_cast<int64_t>(resources.resourceNames[K].size())) return false;
    if (list.size() < resources.resourceNames[K].size()) list.resize(resources.resourceNames[K].size());
    if (!resources.resourceExists[K][index]) list[index] = {};
    if (!load(list[index])) return false;
    resources.resourceExists[K][index] = true;
    return true;
}

// Frees the resource and empties its slot and name.
template <EResourceKind K> void DeleteResource(RResources& resources, int64_t index) {
    if (!ResourceExists(resources, K, index)) return;
    // The slot stays (indices never move), so what it still costs is kept to the least. The
    // record itself lives on until the next step: code of its own may be running.
    if (auto record = ResourceList<K>(resources).Take(index))
        resources.retired.push_back(std::shared_ptr<void>(std::move(record)));
    resources.resourceNames[K].Free(index);
    resources.resourceExists[K][index] = false;
}

// Appends a copy of resource `index`; its index or -1.
template <EResourceKind K> int32_t DuplicateResource(RResources& resources, int64_t index) {
    auto* source = GetResource<K>(resources, index);
    if (!source) return -1;
    auto copy = *source;
    return AddResource<K>(resources, [&](auto& r) {
        r = std::move(copy);
        return true;
    });
}

// Copies resource `from` into slot `to`; false unless `from` exists and `to` is a slot.
template <EResourceKind K> bool AssignResource(RResources& resources, int64_t to, int64_t from) {
    auto* source = GetResource<K>(resources, from);
    if (!source || to < 0 || to >= static_cast<int64_t>(resources.resourceNames[K].size())) return false;
    if (to == from) return true;
    auto copy = *source;
    return ReplaceResource<K>(resources, to, [&](auto& r) {
        r = std::move(copy);
        return true;
    });
}
