// Points in time as seconds since 2001-01-01T00:00:00Z (the reference date of every stored
// file), with the internet date-time text form of RFC 3339 used by the threat list.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct Date {
    double secondsSinceReferenceDate = 0;

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double kUnixToReference = 978307200.0;

    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - kUnixToReference}; }
    double unixSeconds() const { return secondsSinceReferenceDate + kUnixToReference; }
    // 0001-01-01T00:00:00Z, the earliest date anything is stamped with.
    static Date distantPast();

    // "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM"/"-HH:MM"; no fractional seconds and no
    // other form. Nothing when the text is anything else or names an impossible date.
    static std::optional<Date> fromInternetDateTime(std::string_view text);
    // The UTC form with "Z", whole seconds.
    std::string internetDateTime() const;

    auto operator<=>(const Date&) const = default;
};

// Days since 1970-01-01 of a proleptic Gregorian calendar date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);

}  // namespace korvane
