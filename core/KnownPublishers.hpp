// Publishers whose apps scammers imitate, and products that have no Mac app at all.
#pragma once

#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/SignatureInfo.hpp"

namespace korvane {

struct KnownPublisher {
    std::string_view product;                       // display name
    std::vector<std::string_view> tokens;           // lower-case fragments of a file name
    std::unordered_set<std::string_view> teamIDs;   // Apple team identifiers; may be empty
    std::vector<std::string_view> organizations;    // texts found in the publisher's certificate names
    // The publisher's own download sites (registrable domains, lower case): where an unsigned Linux
    // installer of the product comes from when it is genuine.
    std::vector<std::string_view> hosts;

    // Signed by this publisher: the team ID is one of teamIDs, or else the authority contains one of
    // the organizations (both sides lower-cased).
    bool matches(const SignatureInfo& signature) const;
    // Whether the address's host is one of hosts or a host below one of them.
    bool servedFrom(std::string_view address) const;
};

namespace KnownPublishers {

struct NonExistentApp {
    std::string_view fragment;  // lower case
    std::string_view product;
};

// In table order: the order decides which publisher a name claims first.
const std::vector<KnownPublisher>& all();
const std::vector<NonExistentApp>& nonExistentApps();

// The first publisher (table order) one of whose tokens occurs in the lower-cased name; nullptr
// when none does.
const KnownPublisher* claimed(std::string_view name);

}  // namespace KnownPublishers
}  // namespace korvane
