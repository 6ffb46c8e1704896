// A read-only hash table of text keys to text values, built in one go.
//
// Keys and values are views: either of text the caller keeps alive as long as the table (the
// threat list document the index is built from) or of text the table keeps itself (`keep`).
// Building sorts the entries by their home slot and lays them out in that order (linear probing
// in ascending order), so a build of hundreds of thousands of entries writes memory front to back
// instead of missing the cache once per entry; a look-up reads one or two neighbouring slots.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class StringTable {
public:
    enum class Repeats { keepFirst, keepLast };

    // Collects an entry; the table answers look-ups only after build().
    void add(std::string_view key, std::string_view value = {}) { pending_.push_back({key, value}); }
    void reserve(std::size_t entries) { pending_.reserve(entries); }
    // Lays out the collected entries. Of entries with equal keys, the first or the last one added
    // stays.
    void build(Repeats repeats);

    bool contains(std::string_view key) const { return find(key).has_value(); }
    std::optional<std::string_view> find(std::string_view key) const;
    std::size_t size() const { return count_; }
    // Stores text in the table itself; the view lives as long as the table.
    std::string_view keep(std::string text) { return kept_.emplace_back(std::move(text)); }

    // 32 bytes; a slot without key text is free.
    struct Slot {
        std::uint64_t hash = 0;
        const char* key = nullptr;
        const char* value = nullptr;
        std::uint32_t keyLength = 0;
        std::uint32_t valueLength = 0;
        bool used() const { return key != nullptr; }
        std::string_view keyText() const { return {key, keyLength}; }
        std::string_view valueText() const { return {value, valueLength}; }
    };

private:
    struct Entry {
        std::string_view key;
        std::string_view value;
    };
    std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }

    std::vector<Entry> pending_;
    std::vector<Slot> slots_;
    std::deque<std::string> kept_;
    std::size_t count_ = 0;
    unsigned shift_ = 63;
};

}  // namespace korvane
