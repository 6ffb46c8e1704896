// State files in the support folder: read whole, replaced atomically, and written in order from
// snapshots on a background thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>


namespace korvane {

namespace StateFile {
// The file's bytes; nothing when it is missing or cannot be read.
std::optional<std::string> read(const std::filesystem::path& path);
// Writes a temporary file in the same folder, flushes it to disk and renames it over `path`,
// so readers (and the next start after a crash) see the old or the new content, never a part.
// State quotes private text (start-up lines, command lines), so the file is readable and writable
// by its owner alone from the moment it exists, and a symbolic link at `path` is replaced, never
// written through. A missing folder is created first (owner-only), so removing the support folder
// while the application runs stops no write.
bool writeAtomically(const std::filesystem::path& path, const std::string& bytes);
// As writeAtomically for a file outside the support folder (a report on the Desktop): the folder
// must exist.
bool writePrivately(const std::filesystem::path& path, const std::string& bytes);
// Removes the temporary files that writes of `path` interrupted by a crash left beside it, and
// nothing else. Call before this process first writes the file.
void removeLeftovers(const std::filesystem::path& path);
}  // namespace StateFile

// A serial background writer. Each request carries an encoder over a snapshot the caller took;
// requests run in the order they were made. A request still waiting when a newer one for the same
// file arrives is dropped: the file always ends with the most recent snapshot.
class StateWriter {
public:
    using Encoder = std::function<std::string()>;

    StateWriter();
    // Finishes every request already made, then stops the thread.
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    void write(std::filesystem::path path, Encoder encode);
    // Blocks until every request made so far has been written (or failed).
    void waitUntilIdle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::filesystem::path> order_;            // files with a waiting request, oldest first
    std::map<std::filesystem::path, Encoder> waiting_;  // the newest request per file
    bool busy_ = false;
    bool stopping_ = false;
    std::set<std::filesystem::path> failing_;  // files whose last write failed (writer thread only)
    std::thread thread_;  // last: started once every member it uses exists
};

}  // namespace korvane
