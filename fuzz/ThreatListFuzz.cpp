// Arbitrary bytes as a threat list document: reading never crashes; a list that reads writes
// back to an equal list, installs, and answers lookups.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Json.hpp"
#include "core/ThreatIntel.hpp"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto list = ThreatList::read(bytes);
    if (!list) return 0;
    auto again = ThreatList::read(Json::dump(list->toJson()));
    if (!again || !(*again == *list)) std::abort();

    ThreatIntel& intel = ThreatIntel::shared();
    intel.install(*list);
    const std::string probe = bytes.substr(0, 64);
    (void)intel.domainMatch(probe, probe);
    (void)intel.fakeAppName(probe);
    (void)intel.isKnownHash(probe);
    (void)intel.product(probe);
    (void)intel.isMalwareLabel(probe);
    (void)intel.malwarePath(probe, "/home/user");
    (void)intel.maliciousAddress(probe);
    (void)intel.maliciousExtension(probe);
    for (const auto& e : list->maliciousAddresses)
        if (!intel.maliciousAddress(e.value)) std::abort();
    return 0;
}
