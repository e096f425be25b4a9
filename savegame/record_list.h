#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorn {

// The index operations the save offers on its record lists (units, cities, ...), whose counts live
// in the game block. T has an Long `ID`.

// A negative index counts from the end; -1 when the index is outside the list.
inline int64_t resolveRecordIndex(int64_t index, size_t count) {
    if (index < 0) index += int64_t(count);
    return index >= 0 && index < int64_t(count) ? index : -1;
}

// Removes a record: those after it move down by one and the count field drops by one. Nothing else
// changes (identifiers and references elsewhere stay as they were). False for an index outside.
template <class T>
bool deleteRecord(std::vector<T>& list, int64_t index, int32_t& countField) {
    const int64_t at = resolveRecordIndex(index, list.size());
    if (at < 0) return false;
    list.erase(list.begin() + at);
    countField = int32_t(list.size());
    return true;
}

// Appends a record whose ID follows the last record's (when there is one); the count field follows.
template <class T>
T& appendRecord(std::vector<T>& list, T record, int32_t& countField) {
    if (!list.empty()) record.ID = list.back().ID + 1;
    list.push_back(std::move(record));
    countField = int32_t(list.size());
    return list.back();
}

// The record whose ID is `id`, found by walking from index min(id, count - 1) towards it: identifiers
// normally equal their index or lie close to it. The walk gives up when it would turn back or leaves
// the list.
template <class T>
T* findRecordById(std::vector<T>& list, int32_t id) {
    const int64_t count = int64_t(list.size());
    if (count == 0) return nullptr;
    int64_t i = std::min<int64_t>(id, count - 1);
    int direction = 0;
    while (i >= 0 && i < count) {
        const int32_t here = list[size_t(i)].ID;
        if (here == id) return &list[size_t(i)];
        const int step = here < id ? 1 : -1;
        if (direction != 0 && step != direction) return nullptr;
        direction = step;
        i += step;
    }
    return nullptr;
}

}  // namespace vorn
