#include "app/UI/Notifier.hpp"

#include "app/Platform/Platform.hpp"

namespace korvane {

void Notifier::setUp() { static_cast<void>(Platform::notifications().setUp()); }

void Notifier::post(const std::string& title, const std::string& body) {
    if (!enabled) return;
    Platform::notifications().post(title, body);
}

}  // namespace korvane
