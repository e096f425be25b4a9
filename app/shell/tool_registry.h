#pragma once

#include <map>
#include <vector>

#include "app/widgets/tool_registration.h"

namespace vorn {

// The tools the program knows, each with its switches and, when built, its window.
class ToolRegistry {
public:
    ToolRegistry() = default;
    explicit ToolRegistry(const std::vector<ToolWindowType>& tools) {
        for (const ToolWindowType& t : tools) add(t);
    }

    // Registers (or replaces) a tool.
    void add(ToolWindowType type) { types_[type.id] = std::move(type); }
    // The tool when its window is in this build, else null.
    const ToolWindowType* find(ToolId id) const {
        const ToolWindowType* t = declared(id);
        return t && t->built() ? t : nullptr;
    }
    bool contains(ToolId id) const { return find(id) != nullptr; }
    // The tool as declared, built or not.
    const ToolWindowType* declared(ToolId id) const {
        auto it = types_.find(id);
        return it == types_.end() ? nullptr : &it->second;
    }
    // The tool whose switch `word` (trimmed, lower case) is.
    const ToolWindowType* bySwitch(const QString& word) const {
        for (const auto& [id, t] : types_)
            if (t.switches.contains(word)) return &t;
        return nullptr;
    }
    const std::map<ToolId, ToolWindowType>& all() const { return types_; }

private:
    std::map<ToolId, ToolWindowType> types_;
};

}  // namespace vorn
