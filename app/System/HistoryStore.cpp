#include "app/System/HistoryStore.hpp"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "app/Platform/Platform.hpp"

namespace korvane::HistoryStore {
namespace fs = std::filesystem;
namespace {

// Texts shorter than a word are noise from the binary readers; no secret is that short.
constexpr std::size_t kShortest = 4;

bool isControl(std::uint32_t c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F; }

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length in bytes of the valid UTF-8 character at the start of s, with its code point; 0 when
// the bytes there are not one.
std::size_t utf8Char(std::string_view s, std::uint32_t& c) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0;
    if (b(0) < 0x80) return c = b(0), 1;
    std::size_t n = 0;
    if ((b(0) & 0xE0) == 0xC0) n = 2, c = b(0) & 0x1F;
    else if ((b(0) & 0xF0) == 0xE0) n = 3, c = b(0) & 0x0F;
    else if ((b(0) & 0xF8) == 0xF0) n = 4, c = b(0) & 0x07;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(i) & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// True when the bytes are UTF-8 text without control characters other than tab and line breaks.
bool isText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t c = 0;
        const auto n = utf8Char(s.substr(i), c);
        if (n == 0 || isControl(c)) return false;
        i += n;
    }
    return true;
}

// UTF-16BE bytes as UTF-8 text; nothing when they hold a lone surrogate or a control character.
std::optional<std::string> fromUtf16be(std::string_view s) {
    std::string out;
    out.reserve(s.size() / 2);
    const auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>((static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]));
    };
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= s.size()) return std::nullopt;
            const auto low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || isControl(c)) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::uint32_t bigEndian32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

std::uint32_t littleEndian32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

void keep(std::vector<std::string>& out, std::string text) {
    if (text.size() >= kShortest) out.push_back(std::move(text));
}

// The character a named or numeric XML entity stands for, appended; false when it is none.
bool appendEntity(std::string& out, std::string_view name) {
    if (name == "amp") return out += '&', true;
    if (name == "lt") return out += '<', true;
    if (name == "gt") return out += '>', true;
    if (name == "quot") return out += '"', true;
    if (name == "apos") return out += '\'', true;
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const auto digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t c = 0;
    for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (v < 0) return false;
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    appendUtf8(out, c);
    return true;
}

bool isBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void collectJson(const nlohmann::json& j, std::vector<std::string>& out, int depth) {
    if (depth > 64) return;
    if (j.is_string()) {
        keep(out, j.get<std::string>());
    } else if (j.is_structured()) {
        for (const auto& item : j) collectJson(item, out, depth + 1);
    }
}

std::vector<std::string> readFile(const fs::path& file, Format format, std::uintmax_t maxBytes) {
    if (format == Format::sqlite) return sqliteTexts(file);
    std::string bytes;
    if (!Platform::readRegularFile(file, maxBytes, [&](std::string_view piece) { bytes.append(piece); })) return {};
    switch (format) {
        case Format::qtStream: return qtStreamTexts(bytes);
        case Format::xml: return xmlTexts(bytes);
        case Format::keyFile: return keyFileTexts(bytes);
        case Format::json: return jsonTexts(bytes);
        case Format::lengthPrefixed: return lengthPrefixedTexts(bytes);
        case Format::plainRuns: return plainRuns(bytes);
        case Format::sqlite: break;
    }
    return {};
}

// A private folder that is removed with everything in it when the holder goes.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "korvane-history-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

std::string placeName(std::string_view manager) { return "clipboard history of " + std::string(manager); }

std::vector<std::string> qtStreamTexts(std::string_view bytes) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i + 4 <= bytes.size()) {
        const auto length = bigEndian32(bytes, i);
        const auto rest = bytes.size() - i - 4;
        if (length > 0 && length != 0xFFFFFFFFu && length <= rest) {
            const auto body = bytes.substr(i + 4, length);
            // A QString holds UTF-16BE code units, a QByteArray (CopyQ's item data) UTF-8 text. An
            // even number of ASCII bytes also reads as UTF-16BE (pairs of letters make CJK
            // characters), so a body that reads both ways is kept both ways.
            auto wide = length % 2 == 0 ? fromUtf16be(body) : std::nullopt;
            const bool narrow = isText(body);
            if (wide) keep(out, std::move(*wide));
            if (narrow) keep(out, std::string(body));
            if (wide || narrow) {
                i += 4 + length;
                continue;
            }
        }
        ++i;
    }
    return out;
}

std::vector<std::string> lengthPrefixedTexts(std::string_view bytes) {
    std::vector<std::string> out;
    // Parcellite 1.x: a 32-byte header starting "1.0ParcelliteHistoryFile", then records of a
    // little-endian record length (counting itself), the text's length, a type and 24 bytes of
    // flags and preview, the text last; a record length of 0 ends the list.
    static constexpr std::string_view kParcellite = "1.0ParcelliteHistoryFile";
    if (bytes.starts_with(kParcellite)) {
        for (std::size_t at = 32; at + 12 <= bytes.size();) {
            const auto record = littleEndian32(bytes, at);
            if (record < 12 || record > bytes.size() - at) break;
            const auto length = littleEndian32(bytes, at + 4);
            if (length <= record - 12) {
                const auto text = bytes.substr(at + record - length, length);
                if (isText(text)) keep(out, std::string(text));
            }
            at += record;
        }
        return out;
    }
    std::size_t i = 0;
    while (i + 4 <= bytes.size()) {
        const auto length = littleEndian32(bytes, i);
        if (length > 0 && length <= bytes.size() - i - 4 && isText(bytes.substr(i + 4, length))) {
            keep(out, std::string(bytes.substr(i + 4, length)));
            i += 4 + length;
            continue;
        }
        ++i;
    }
    return out;
}

std::vector<std::string> plainRuns(std::string_view bytes) {
    std::vector<std::string> out;
    std::string run;
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint32_t c = 0;
        const auto n = utf8Char(bytes.substr(i), c);
        if (n == 0 || isControl(c)) {
            keep(out, std::move(run));
            run.clear();
            i += n == 0 ? 1 : n;
            continue;
        }
        run.append(bytes.substr(i, n));
        i += n;
    }
    keep(out, std::move(run));
    return out;
}

std::vector<std::string> xmlTexts(std::string_view bytes) {
    std::vector<std::string> out;
    std::string text;  // character data and CDATA since the last tag
    const auto flush = [&] {
        if (!isBlank(text)) keep(out, std::move(text));
        text.clear();
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto rest = bytes.substr(i);
        if (rest.starts_with("<![CDATA[")) {
            const auto end = bytes.find("]]>", i + 9);
            const auto stop = end == std::string_view::npos ? bytes.size() : end;
            text.append(bytes.substr(i + 9, stop - i - 9));
            i = end == std::string_view::npos ? bytes.size() : end + 3;
        } else if (rest.starts_with("<!--")) {
            const auto end = bytes.find("-->", i + 4);
            i = end == std::string_view::npos ? bytes.size() : end + 3;
        } else if (rest[0] == '<') {
            flush();
            const auto end = bytes.find('>', i);
            i = end == std::string_view::npos ? bytes.size() : end + 1;
        } else if (rest[0] == '&') {
            const auto end = rest.find(';');
            if (end != std::string_view::npos && end <= 12 && appendEntity(text, rest.substr(1, end - 1))) {
                i += end + 1;
            } else {
                text += '&';
                ++i;
            }
        } else {
            text += rest[0];
            ++i;
        }
    }
    flush();
    return out;
}

std::vector<std::string> keyFileTexts(std::string_view bytes) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        auto line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string_view::npos) continue;
        // The value, its escapes undone; an unescaped ';' separates the items of a list.
        std::string item;
        const auto value = line.substr(eq + 1);
        for (std::size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            if (c == ';') {
                keep(out, std::move(item));
                item.clear();
            } else if (c == '\\' && i + 1 < value.size()) {
                const char e = value[++i];
                switch (e) {
                    case 's': item += ' '; break;
                    case 'n': item += '\n'; break;
                    case 't': item += '\t'; break;
                    case 'r': item += '\r'; break;
                    default: item += e; break;  // "\\", "\;" and anything else stand for themselves
                }
            } else {
                item += c;
            }
        }
        keep(out, std::move(item));
    }
    return out;
}

std::vector<std::string> jsonTexts(std::string_view bytes) {
    std::vector<std::string> out;
    const auto doc = nlohmann::json::parse(bytes, nullptr, false);
    if (!doc.is_discarded()) collectJson(doc, out, 0);
    return out;
}

std::vector<std::string> sqliteTexts(const fs::path& database) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) return out;
    // The manager may be writing to its database right now: SQLite works on a private copy of the
    // file and its write-ahead log, so the original gets no lock, no journal and no checkpoint.
    ScratchFolder scratch;
    if (scratch.path.empty()) return out;
    const auto copy = scratch.path / "history.sqlite";
    if (!fs::copy_file(database, copy, ec)) return out;
    fs::path wal = database;
    wal += "-wal";
    if (fs::is_regular_file(wal, ec)) {
        fs::path walCopy = copy;
        walCopy += "-wal";
        fs::copy_file(wal, walCopy, ec);
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            if (const auto* name = sqlite3_column_text(stmt, 0)) tables.emplace_back(reinterpret_cast<const char*>(name));
    }
    sqlite3_finalize(stmt);
    for (const auto& table : tables) {
        std::string quoted;
        for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        const std::string sql = "SELECT * FROM \"" + quoted + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int col = 0; col < sqlite3_column_count(stmt); ++col) {
                const auto type = sqlite3_column_type(stmt, col);
                if (type != SQLITE_TEXT && type != SQLITE_BLOB) continue;
                const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, col));
                const std::string_view value(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
                if (type == SQLITE_TEXT || isText(value)) keep(out, std::string(value));
                else for (auto& run : plainRuns(value)) out.push_back(std::move(run));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

std::vector<Location> locations(const fs::path& home, const fs::path& cacheHome) {
    const auto share = home / ".local/share";
    std::vector<Location> all{
        {"Klipper", share / "klipper/history2.lst", Format::qtStream},
        {"Klipper", share / "klipper/history3.sqlite", Format::sqlite},
        {"Klipper", share / "klipper/data", Format::plainRuns},
        {"Clipboard Indicator", cacheHome / "clipboard-indicator@tudmotu.com/registry.txt", Format::json},
        {"Clipboard Indicator", cacheHome / "clipboard-indicator@tudmotu.com/registry.txt~", Format::json},
        {"Pano", share / "pano@elhan.io/pano.db", Format::sqlite},
        {"CopyQ", share / "copyq/copyq/items", Format::plainRuns},
        {"Diodon", share / "zeitgeist/activity.sqlite", Format::sqlite},
        {"Parcellite", share / "parcellite/history", Format::lengthPrefixed},
        {"ClipIt", share / "clipit/history", Format::lengthPrefixed},
        {"xfce4-clipman", cacheHome / "xfce4/clipman/textsrc", Format::keyFile},
        {"cliphist", cacheHome / "cliphist/db", Format::plainRuns},
        {"clipman", share / "clipman.json", Format::json},
    };
    // Files named by pattern: one location per file present.
    const auto matching = [](const fs::path& folder, std::string_view prefix, std::string_view suffix) {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const auto name = it->path().filename().string();
            if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    for (const auto& file : matching(share / "gpaste", "", ".xml")) all.push_back({"GPaste", file, Format::xml});
    for (const auto& file : matching(home / ".config/copyq", "copyq_tab_", ".dat"))
        all.push_back({"CopyQ", file, Format::qtStream});

    std::vector<Location> present;
    for (auto& location : all) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(location.path, ec))) present.push_back(std::move(location));
    }
    return present;
}

std::vector<std::string> read(const Location& location, std::uintmax_t maxBytes) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(location.path, ec))) return readFile(location.path, location.format, maxBytes);
    std::vector<std::string> out;
    for (fs::recursive_directory_iterator it(location.path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        for (auto& text : readFile(it->path(), location.format, maxBytes)) out.push_back(std::move(text));
    }
    return out;
}

}  // namespace korvane::HistoryStore
