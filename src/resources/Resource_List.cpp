/*
 * Turns a resource's kind and index into its name, finds an index by name, and makes the default
 * name given to a new resource.
 */
#include "resources/Resource_List.h"

std::string ResourceName(const RResources& resources, EResourceKind kind, int64_t index) {
    // Any index for which ResourceExists is false gives "<undefined>" instead of reading the name
    // list.
    return ResourceExists(resources, kind, index) ? resources.resourceNames[kind][index] : "<undefined>";
}

int32_t FindResource(const RResources& resources, EResourceKind kind, const std::string& name) {
    const auto& names = resources.resourceNames[kind];
    for (size_t i = 0; i < names.size(); ++i)
        if (ResourceExists(resources, kind, i) && names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

std::string NewResourceName(EResourceKind kind, int32_t index) {
    static const char* const kNames[kResourceKinds] = {"__newsound",  "__newsprite",   "__newbackground",
                                                       "__newpath",   "__newscript",   "__newfont",
                                                       "__newtimeline", "__newobject", "__newroom"};
    // The kind's entry in kNames followed by the index. For example, the second entry with index 3
    // gives "__newsprite3".
    return kNames[kind] + std::to_string(index);
}
