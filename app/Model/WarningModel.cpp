#include "app/Model/WarningModel.hpp"

#include "core/Uuid.hpp"

namespace korvane {

WarningAction::WarningAction(std::string label, Role role, std::function<void()> handler)
    : id(Uuid::random()), label(std::move(label)), role(role), handler(std::move(handler)) {}

}  // namespace korvane
