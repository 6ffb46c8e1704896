// What warning-panel buttons need from guards the store owns. A guard implements its interface
// and the store is given the object (KorvaneStore::setPersistenceRemedy …); until then the
// buttons that need it only acknowledge the finding.
#pragma once

#include <optional>
#include <string>

namespace korvane {

// The persistence monitor's answers to a background item the user was warned about.
class PersistenceRemedy {
public:
    virtual ~PersistenceRemedy() = default;
    virtual void stopAndRemove(const std::string& path) = 0;
    virtual void trust(const std::string& path) = 0;
};

// The app integrity monitor's "I updated it myself".
class IntegrityRemedy {
public:
    virtual ~IntegrityRemedy() = default;
    virtual void acceptCurrent(const std::string& path) = 0;
};

// The clipboard guard's preview of what was copied last (nothing after a secret).
class ClipboardPreview {
public:
    virtual ~ClipboardPreview() = default;
    virtual std::optional<std::string> lastPreview() const = 0;
};

}  // namespace korvane
