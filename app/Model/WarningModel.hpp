// The content and buttons of one warning panel.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Core.hpp"

namespace korvane {

struct WarningAction {
    enum class Role { primary, secondary };

    WarningAction(std::string label, Role role, std::function<void()> handler);

    std::string id;  // a fresh random UUID, to tell buttons apart
    std::string label;
    Role role;
    std::function<void()> handler;  // runs on the main thread
};

struct WarningModel {
    Severity severity = Severity::info;
    std::string title;
    std::string subtitle;
    std::vector<Signal> signals;
    std::optional<std::string> preview;
    std::vector<WarningAction> actions;
    std::optional<std::string> findingID;
};

}  // namespace korvane
