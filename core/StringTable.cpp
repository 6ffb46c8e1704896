#include "core/StringTable.hpp"

#include <functional>

namespace korvane {

namespace {
std::uint64_t hashOf(std::string_view s) {
    // std::hash spreads the low bits; one multiply spreads them into the high bits used for homes.
    return static_cast<std::uint64_t>(std::hash<std::string_view>{}(s)) * 0x9E3779B97F4A7C15ull;
}
void setValue(StringTable::Slot& slot, std::string_view value) {
    slot.value = value.data();
    slot.valueLength = static_cast<std::uint32_t>(value.size());
}
}  // namespace

void StringTable::build(Repeats repeats) {
    std::vector<Entry> entries;
    entries.swap(pending_);
    // Laid out in home order, the table stays quick to search at a high load; the size of the
    // table, not of the entries, is what a large build pays for in fresh memory.
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < entries.size()) ++bits;
    const std::size_t capacity = std::size_t{1} << bits;
    shift_ = 64 - bits;

    std::vector<std::uint64_t> hashes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) hashes[i] = hashOf(entries[i].key);

    // Counting sort by home slot; stable, so entries of one home stay in the order added.
    std::vector<std::uint32_t> start(capacity + 1, 0);
    for (std::uint64_t h : hashes) ++start[home(h) + 1];
    for (std::size_t i = 0; i < capacity; ++i) start[i + 1] += start[i];
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order[start[home(hashes[i])]++] = static_cast<std::uint32_t>(i);

    slots_.assign(capacity + 16, Slot{});
    count_ = 0;
    std::size_t next = 0;  // first free slot: everything before it is taken
    std::size_t runHome = SIZE_MAX, runStart = 0;
    for (std::uint32_t index : order) {
        const std::uint64_t h = hashes[index];
        const Entry& e = entries[index];
        const std::size_t want = home(h);
        if (want != runHome) {
            runHome = want;
            runStart = next > want ? next : want;
        }
        // An equal key has the same home, so it sits in this home's run.
        bool repeated = false;
        for (std::size_t i = runStart; i < next; ++i)
            if (slots_[i].hash == h && slots_[i].keyText() == e.key) {
                if (repeats == Repeats::keepLast) setValue(slots_[i], e.value);
                repeated = true;
                break;
            }
        if (repeated) continue;
        const std::size_t at = next > want ? next : want;
        if (at >= slots_.size()) slots_.resize(slots_.size() * 2);
        Slot& slot = slots_[at];
        slot.hash = h;
        slot.key = e.key.data() != nullptr ? e.key.data() : "";
        slot.keyLength = static_cast<std::uint32_t>(e.key.size());
        setValue(slot, e.value);
        next = at + 1;
        ++count_;
    }
}

std::optional<std::string_view> StringTable::find(std::string_view key) const {
    if (count_ == 0) return std::nullopt;
    const std::uint64_t h = hashOf(key);
    const std::size_t want = home(h);
    for (std::size_t i = want; i < slots_.size() && slots_[i].used(); ++i) {
        const Slot& s = slots_[i];
        if (s.hash == h && s.keyText() == key) return s.valueText();
        if (home(s.hash) > want) break;  // laid out in home order: the key would have come before
    }
    return std::nullopt;
}

}  // namespace korvane
