#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn::companion {

// Objects handed out as positive 32-bit handles: slot number + 1 in the low 16 bits, the slot's
// generation (1..32767) above. Freeing a slot bumps its generation, so a stale handle is refused
// until the slot has been reused 32767 times.
template <typename T>
class HandleTable {
public:
    static constexpr uint32_t kMaxSlots = 0xFFFF;

    // 0 when the table is full.
    int32_t add(std::unique_ptr<T> object) {
        std::lock_guard lock(mutex_);
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots) return 0;
            index = uint32_t(slots_.size());
            slots_.push_back({});
        }
        slots_[index].object = std::move(object);
        return int32_t(uint32_t(slots_[index].generation) << 16 | (index + 1));
    }

    bool remove(int32_t handle) {
        std::unique_ptr<T> doomed;
        {
            std::lock_guard lock(mutex_);
            Slot* s = find(handle);
            if (!s) return false;
            doomed = std::move(s->object);
            s->generation = uint16_t(s->generation >= 0x7FFF ? 1 : s->generation + 1);
            free_.push_back(uint32_t(handle & 0xFFFF) - 1);
        }
        return true;
    }

    // Calls fn(T&) under the table's lock; returns `stale` when the handle is not live.
    template <typename R, typename Fn>
    R with(int32_t handle, R stale, Fn&& fn) {
        std::lock_guard lock(mutex_);
        Slot* s = find(handle);
        if (!s) return stale;
        return fn(*s->object);
    }

    size_t live() const {
        std::lock_guard lock(mutex_);
        return slots_.size() - free_.size();
    }

private:
    struct Slot {
        std::unique_ptr<T> object;
        uint16_t generation = 1;
    };

    Slot* find(int32_t handle) {
        if (handle <= 0) return nullptr;
        const uint32_t index = (uint32_t(handle) & 0xFFFF);
        const uint32_t generation = uint32_t(handle) >> 16;
        if (index == 0 || index > slots_.size()) return nullptr;
        Slot& s = slots_[index - 1];
        if (!s.object || s.generation != generation) return nullptr;
        return &s;
    }

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace vorn::companion
