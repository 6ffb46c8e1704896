// The history files that clipboard managers keep on disk, and readers that take the copied texts
// out of them for the secret detector. One reader per file format; each takes the file's bytes
// and never fails: bytes of another shape give fewer or no texts. Stores are read, never changed
// (SQLite files through a private copy, so not even a lock or a journal touches the original).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::HistoryStore {

enum class Format {
    qtStream,     // Qt data stream: texts as UTF-16BE QStrings or UTF-8 QByteArrays, 32-bit BE lengths
    sqlite,       // SQLite database (with its -wal beside it when present)
    xml,          // XML with the texts in elements or CDATA sections
    keyFile,      // desktop key file (GKeyFile), lists separated by ';'
    json,         // JSON document: every string in it
    lengthPrefixed,  // records of a 32-bit little-endian length and UTF-8 bytes; Parcellite's own layout
                     // when the file starts with its mark
    plainRuns,    // any other binary file: runs of printable UTF-8 text
};

struct Location {
    std::string manager;          // "GPaste", "Klipper" …
    std::filesystem::path path;   // a file, or a folder whose regular files are all read
    Format format;
};

// Where each manager keeps its history, below the user's home and cache folders ($XDG_CACHE_HOME,
// normally ~/.cache). Globbed names (CopyQ's tabs, GPaste's histories) are expanded against the
// disk; places that do not exist are left out.
std::vector<Location> locations(const std::filesystem::path& home, const std::filesystem::path& cacheHome);

// The place a hit in a manager's history is reported under: "clipboard history of GPaste".
std::string placeName(std::string_view manager);

std::vector<std::string> qtStreamTexts(std::string_view bytes);
std::vector<std::string> xmlTexts(std::string_view bytes);
std::vector<std::string> keyFileTexts(std::string_view bytes);
std::vector<std::string> jsonTexts(std::string_view bytes);
std::vector<std::string> lengthPrefixedTexts(std::string_view bytes);
std::vector<std::string> plainRuns(std::string_view bytes);
// Every text and UTF-8 blob value of every table.
std::vector<std::string> sqliteTexts(const std::filesystem::path& database);

// The texts of one location (every regular file of a folder), each file read up to maxBytes.
std::vector<std::string> read(const Location& location, std::uintmax_t maxBytes = 64u << 20);

}  // namespace korvane::HistoryStore
