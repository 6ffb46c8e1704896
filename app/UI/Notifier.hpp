// System notifications for findings and the clipboard guard's notices. Main thread only.
#pragma once

#include <string>

namespace korvane::Notifier {

// True at start; the store sets it from the notification setting.
inline bool enabled = true;

// Asks for permission to notify (on Linux: checks that a notification service answers). The
// answer is not examined.
void setUp();
// Posts a notification now, with the default sound; nothing when `enabled` is off.
void post(const std::string& title, const std::string& body);

}  // namespace korvane::Notifier
