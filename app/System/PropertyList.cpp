#include "app/System/PropertyList.hpp"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Platform/Platform.hpp"
#include "core/Core.hpp"

namespace korvane::PropertyList {
namespace {

bool startsWithAt(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// True when no element of the XML text nests deeper than maxDepth and there are at most twice
// maxObjects elements (a dictionary's keys are elements too). Comments, CDATA sections, processing
// instructions and declarations are skipped as the XML reader skips them; anything unterminated is
// refused (the reader would refuse it too).
bool xmlShapeWithinLimits(std::string_view xml) {
    std::size_t depth = 0, elements = 0;
    std::size_t i = 0;
    const auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t at = xml.find(end, from);
        if (at == std::string_view::npos) return false;
        i = at + end.size();
        return true;
    };
    while (i < xml.size()) {
        const std::size_t open = xml.find('<', i);
        if (open == std::string_view::npos) break;
        i = open;
        if (startsWithAt(xml, i, "<!--")) {
            if (!skipPast(i + 4, "-->")) return false;
        } else if (startsWithAt(xml, i, "<![CDATA[")) {
            if (!skipPast(i + 9, "]]>")) return false;
        } else if (startsWithAt(xml, i, "<?")) {
            if (!skipPast(i + 2, "?>")) return false;
        } else if (startsWithAt(xml, i, "<!")) {
            // A declaration, possibly with an internal subset in brackets.
            std::size_t brackets = 0, k = i + 2;
            for (; k < xml.size(); ++k) {
                if (xml[k] == '<') ++brackets;
                if (xml[k] == '>') {
                    if (brackets == 0) break;
                    --brackets;
                }
            }
            if (k >= xml.size()) return false;
            i = k + 1;
        } else if (startsWithAt(xml, i, "</")) {
            if (depth > 0) --depth;
            if (!skipPast(i + 2, ">")) return false;
        } else {
            // An element's start tag; quoted attribute values may hold ">".
            char quote = 0;
            std::size_t k = i + 1;
            for (; k < xml.size(); ++k) {
                const char c = xml[k];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (k >= xml.size()) return false;
            if (++elements > 2 * maxObjects) return false;
            if (xml[k - 1] != '/' && ++depth > maxDepth) return false;
            i = k + 1;
        }
    }
    return true;
}

// The object graph of a binary property list, checked before the parser follows it: every
// reference in range, no cycles, at most maxDepth containers deep and at most maxObjects values
// once each reference is followed. Anything unusual in the structure is refused.
class BinaryShape {
public:
    explicit BinaryShape(std::string_view data) : data_(data) {}

    bool acceptable() {
        if (data_.size() < 8 + 32) return false;
        const std::size_t trailer = data_.size() - 32;
        offsetSize_ = byte(trailer + 6);
        refSize_ = byte(trailer + 7);
        const std::uint64_t objects = number(trailer + 8, 8);
        const std::uint64_t top = number(trailer + 16, 8);
        tableOffset_ = number(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (objects < 1 || top >= objects || tableOffset_ < 8 || tableOffset_ > trailer) return false;
        if ((trailer - tableOffset_) / offsetSize_ < objects) return false;
        count_ = static_cast<std::size_t>(objects);

        // Depth-first walk without recursion: state 0 unseen, 1 on the current path, 2 done.
        state_.assign(count_, 0);
        depth_.assign(count_, 0);
        total_.assign(count_, 0);
        struct Frame {
            std::size_t object;
            std::vector<std::size_t> children;
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        auto enter = [&](std::size_t object) {
            std::vector<std::size_t> children;
            if (!childrenOf(object, children)) return false;
            state_[object] = 1;
            stack.push_back({object, std::move(children)});
            return stack.size() <= maxDepth + 1;
        };
        if (!enter(static_cast<std::size_t>(top))) return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.children.size()) {
                const std::size_t child = frame.children[frame.next++];
                if (state_[child] == 1) return false;  // a cycle
                if (state_[child] == 0 && !enter(child)) return false;
                continue;
            }
            std::size_t depth = 0, total = 1;
            for (std::size_t child : frame.children) {
                depth = std::max(depth, depth_[child]);
                total += total_[child];
                if (total > maxObjects) return false;
            }
            depth_[frame.object] = frame.children.empty() ? 0 : depth + 1;
            total_[frame.object] = total;
            if (depth_[frame.object] > maxDepth) return false;
            state_[frame.object] = 2;
            stack.pop_back();
        }
        return true;
    }

private:
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(data_[at]); }
    std::uint64_t number(std::size_t at, std::size_t size) const {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < size; ++k) value = (value << 8) | byte(at + k);
        return value;
    }

    // Where an object starts; nothing when that lies outside the objects' part of the data.
    std::optional<std::size_t> offsetOf(std::size_t object) const {
        const std::uint64_t offset = number(tableOffset_ + object * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableOffset_) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }

    // An object's type (the high half of its marker byte), its count (elements, or characters of a
    // text), and where its contents start. Nothing when the object or its count lies outside the data.
    struct Header {
        unsigned type;
        std::uint64_t count;
        std::size_t body;
    };
    std::optional<Header> headerOf(std::size_t object) const {
        const auto offset = offsetOf(object);
        if (!offset) return std::nullopt;
        std::size_t at = *offset;
        const std::uint8_t marker = byte(at++);
        std::uint64_t count = marker & 0x0F;
        if (count == 0x0F) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (at >= tableOffset_) return std::nullopt;
            const std::uint8_t intMarker = byte(at++);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return std::nullopt;
            const std::size_t size = std::size_t{1} << (intMarker & 0x0F);
            if (tableOffset_ - at < size) return std::nullopt;
            count = number(at, size);
            at += size;
        }
        return Header{static_cast<unsigned>(marker >> 4), count, at};
    }

    // The objects a container refers to; nothing for other values. False when the object or its
    // references lie outside the data.
    bool childrenOf(std::size_t object, std::vector<std::size_t>& children) const {
        // Values other than arrays, sets and dictionaries are left for the reader itself to check.
        const auto offset = offsetOf(object);
        if (!offset) return false;
        const unsigned type = byte(*offset) >> 4;
        if (type != 0xA && type != 0xC && type != 0xD) return true;
        const auto header = headerOf(object);
        if (!header) return false;
        const std::uint64_t count = header->count;
        const std::size_t at = header->body;
        const std::uint64_t refs = type == 0xD ? count * 2 : count;
        if (count > maxObjects || (tableOffset_ - at) / refSize_ < refs) return false;
        children.reserve(static_cast<std::size_t>(refs));
        for (std::uint64_t k = 0; k < refs; ++k) {
            const std::uint64_t ref = number(at + k * refSize_, refSize_);
            if (ref >= count_) return false;
            // A dictionary's keys (its first count references) must be texts without NUL
            // characters: the reader's key accessor stops the process on anything else.
            if (type == 0xD && k < count && !isPlainText(static_cast<std::size_t>(ref))) return false;
            children.push_back(static_cast<std::size_t>(ref));
        }
        return true;
    }

    // An ASCII or UTF-16 string object inside the data, without NUL characters.
    bool isPlainText(std::size_t object) const {
        const auto header = headerOf(object);
        if (!header || (header->type != 0x5 && header->type != 0x6)) return false;
        const unsigned type = header->type;
        const std::uint64_t length = header->count;
        const std::size_t at = header->body;
        const std::size_t unit = type == 0x6 ? 2 : 1;
        if ((tableOffset_ - at) / unit < length) return false;
        for (std::uint64_t k = 0; k < length; ++k)
            if (number(at + k * unit, unit) == 0) return false;
        return true;
    }

    std::string_view data_;
    std::size_t offsetSize_ = 0, refSize_ = 0, count_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::vector<std::uint8_t> state_;
    std::vector<std::size_t> depth_, total_;
};

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct CharsFree {
    void operator()(char* text) const { std::free(text); }
};

// An integer above the signed 64-bit range is either a large unsigned value or a negative one
// stored in the same 64 bits; the XML form tells them apart.
bool isNegativeInteger(plist_t node) {
    PlistPtr copy(plist_copy(node));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(copy.get(), &xml, &length);
    if (!xml) return false;
    std::unique_ptr<char, CharsFree> owned(xml);
    return std::string_view(xml, length).find("<integer>-") != std::string_view::npos;
}

std::optional<PlistValue> convert(plist_t node, std::size_t depth) {
    if (!node || depth > maxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PlistValue(value != 0);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            if (value > static_cast<uint64_t>(INT64_MAX) && isNegativeInteger(node))
                return PlistValue(static_cast<std::int64_t>(value));
            return PlistValue(value);
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return PlistValue(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PlistValue(value);
        }
        case PLIST_KEY: {
            char* text = nullptr;
            plist_get_key_val(node, &text);
            std::unique_ptr<char, CharsFree> owned(text);
            return PlistValue(Text::validUTF8(text ? std::string_view(text) : std::string_view()));
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            if (!text) return PlistValue(std::string());
            return PlistValue(Text::validUTF8(std::string_view(text, static_cast<std::size_t>(length))));
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            PlistValue::Data data;
            if (bytes) data.assign(bytes, bytes + length);
            return PlistValue(std::move(data));
        }
        case PLIST_DATE: {
            int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            return PlistValue(Date{static_cast<double>(seconds) + static_cast<double>(microseconds) / 1e6});
        }
        case PLIST_ARRAY: {
            PlistValue::Array array;
            const uint32_t size = plist_array_get_size(node);
            array.reserve(size);
            for (uint32_t k = 0; k < size; ++k) {
                auto item = convert(plist_array_get_item(node, k), depth + 1);
                if (!item) return std::nullopt;
                array.push_back(std::move(*item));
            }
            return PlistValue(std::move(array));
        }
        case PLIST_DICT: {
            PlistValue::Dictionary dictionary;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            if (!iterator) return std::nullopt;
            std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
            for (;;) {
                // The key is taken from its own node after checking its type: the reader leaves a
                // binary key that was no string as some other kind of node, and asking such a node
                // for a key's text stops the process.
                plist_t value = nullptr;
                plist_dict_next_item(node, iterator, nullptr, &value);
                if (!value) break;
                plist_t keyNode = plist_dict_item_get_key(value);
                if (!keyNode || plist_get_node_type(keyNode) != PLIST_KEY) return std::nullopt;
                char* key = nullptr;
                plist_get_key_val(keyNode, &key);
                std::unique_ptr<char, CharsFree> ownedKey(key);
                auto item = convert(value, depth + 1);
                if (!item) return std::nullopt;
                dictionary.emplace(Text::validUTF8(key ? std::string_view(key) : std::string_view()), std::move(*item));
            }
            return PlistValue(std::move(dictionary));
        }
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<PlistValue> decode(std::string_view bytes) {
    if (bytes.size() > maxBytes) return std::nullopt;
    // A copy that ends in a NUL byte, whatever the reader assumes about its input.
    const std::string owned(bytes);
    plist_t root = nullptr;
    if (plist_is_binary(owned.data(), static_cast<uint32_t>(owned.size()))) {
        if (!BinaryShape(owned).acceptable()) return std::nullopt;
        plist_from_bin(owned.data(), static_cast<uint32_t>(owned.size()), &root);
    } else {
        if (owned.find("<plist") == std::string::npos || !xmlShapeWithinLimits(owned)) return std::nullopt;
        plist_from_xml(owned.data(), static_cast<uint32_t>(owned.size()), &root);
    }
    if (!root) return std::nullopt;
    PlistPtr guard(root);
    return convert(root, 0);
}

std::optional<PlistValue> read(const std::filesystem::path& file) {
    // Only a regular file is read, without waiting on a FIFO put in the place of a property list.
    std::string bytes;
    if (!Platform::readRegularFile(file, maxBytes, [&](std::string_view piece) { bytes.append(piece); }))
        return std::nullopt;
    return decode(bytes);
}

}  // namespace korvane::PropertyList
