/*
 * Keeps the program-wide map of tool window types; a tool counts as present only when it can
 * create its window.
 */
#include "app/tool_registry.h"

namespace vorn {

ToolRegistry& ToolRegistry::instance() {
    // Built on first use, so static registrations from other files find it ready whatever their
    // initialisation order.
    static ToolRegistry registry;
    return registry;
}

int ToolRegistry::add(ToolWindowType type) {
    const ToolId id = type.id;
    types_[id] = std::move(type);
    return int(id);
}

const ToolWindowType* ToolRegistry::find(ToolId id) const {
    auto it = types_.find(id);
    // A tool registered without a create function is treated as absent, so contains() is false for
    // it too.
    return it == types_.end() || !it->second.create ? nullptr : &it->second;
}

}  // namespace vorn
