// Arbitrary download facts, built field by field or read as JSON: grading never crashes or
// throws, and facts that the JSON form carries read back equal.
#include <cstdint>
#include <cstdlib>

#include "core/DownloadAnalyzer.hpp"
#include "core/Json.hpp"
#include "core/ThreatIntel.hpp"
#include "fuzz/FuzzFacts.hpp"

using namespace korvane;
using namespace korvane::fuzzing;

namespace {

const std::vector<std::string_view> kNames = {
    "Zoom", "Meeting", "interview", "Google Meet", "MetaMask", "steamsetup", "Ledger Live", "werkbit", ".app",
    ".pkg", ".dmg", ".zip", ".command", ".sh", ".jar", ".", "/", "Ü", "\xff"};
const std::vector<std::string_view> kOrigins = {"https://", "http://", "zoom.us/", "wallet-verify.example", "bit.ly/x",
                                                "/download.dmg", "@", "xn--", "192.168.0.1", "?", "#"};
const std::vector<std::string_view> kTeams = {"BJ4HAAB9B3", "EQHXZ8M8AV", "AB12CD34EF", "LISTEDTEAM"};
const std::vector<std::string_view> kAuthorities = {"Developer ID Application: ", "Zoom Video Communications", "(",
                                                    ")", ":", "Google LLC", " ", "\t"};
const std::string kDigest(64, 'a');

SignatureInfo signature(FuzzedDataProvider& p) {
    SignatureInfo s;
    s.isSigned = p.ConsumeBool();
    s.isAdHoc = p.ConsumeBool();
    s.gatekeeperAccepted = maybeBool(p);
    s.notarized = maybeBool(p);
    s.teamID = maybe(p, text(p, kTeams, 12));
    s.authority = maybe(p, text(p, kAuthorities));
    s.identifier = maybe(p, text(p, {}, 16));
    return s;
}

DownloadFacts facts(FuzzedDataProvider& p, std::size_t depth) {
    DownloadFacts f;
    f.fileName = text(p, kNames);
    f.bundleIdentifier = maybe(p, text(p, kNames));
    const int origins = p.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < origins; ++i) f.origins.push_back(text(p, kOrigins));
    if (p.ConsumeBool()) f.signature = signature(p);
    if (depth < 3 && p.ConsumeBool()) {
        f.contents.emplace();
        const int items = p.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < items; ++i) f.contents->push_back(facts(p, depth + 1));
    }
    if (p.ConsumeBool()) f.sha256 = p.ConsumeBool() ? kDigest : p.ConsumeRandomLengthString(64);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ThreatList list;
    list.fileHashes = {{kDigest, {}, {}, {}, {}}};
    list.fakeAppNames = {{"werkbit", {}, {}, {}, {}}};
    list.publisherTeamIDs = {{"LISTEDTEAM", {}, "Zoom", {}, {}}};
    list.maliciousDomains = {{"wallet-verify.example", {}, {}, {}, {}}};
    ThreatIntel::shared().install(list);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    if (p.ConsumeBool()) {
        // The JSON form, as korvane-check reads it.
        try {
            const DownloadFacts read = DownloadFacts::fromJson(Json::parse(p.ConsumeRemainingBytesAsString()));
            (void)DownloadAnalyzer::analyze(read);
        } catch (const DecodeError&) {
        }
        return 0;
    }
    const DownloadFacts built = facts(p, 0);
    const Assessment a = DownloadAnalyzer::analyze(built);
    for (std::size_t i = 0; i < a.signals().size(); ++i)
        for (std::size_t j = i + 1; j < a.signals().size(); ++j)
            if (a.signals()[i].title() == a.signals()[j].title()) std::abort();
    if (!(DownloadFacts::fromJson(built.toJson()) == built)) std::abort();
    if (built.signature) (void)DownloadAnalyzer::signatureSignals(*built.signature, built.fileName);
    return 0;
}
