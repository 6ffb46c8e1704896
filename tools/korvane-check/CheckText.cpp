// korvane-check text: the secrets and wallet addresses in the text read from standard input.
#include <nlohmann/json.hpp>

#include "core/AddressDetector.hpp"
#include "core/Json.hpp"
#include "core/SecretDetector.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "text < TEXT";

int run(Context& c) {
    expectPositional(c.args, 0, kUsage);
    const std::string text = Text::validUTF8(readAll(c.in));
    nlohmann::json secrets = nlohmann::json::array();
    for (const SecretFinding& f : SecretDetector::scan(text)) secrets.push_back(toJson(f));
    nlohmann::json addresses = nlohmann::json::array();
    for (const CryptoAddress& a : AddressDetector::extract(text, 20)) addresses.push_back(toJson(a));
    const auto sole = AddressDetector::soleAddress(text);
    // Keys in the documented order, which reads better than the alphabetical one.
    nlohmann::ordered_json out;
    out["secrets"] = nlohmann::ordered_json::parse(Json::dump(secrets));
    out["addresses"] = nlohmann::ordered_json::parse(Json::dump(addresses));
    out["soleAddress"] =
        sole ? nlohmann::ordered_json::parse(Json::dump(toJson(*sole))) : nlohmann::ordered_json(nullptr);
    c.out << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return 0;
}

const Registration registration({"text", kUsage, "recovery phrases, private keys and wallet addresses in a text", run});

}  // namespace
}  // namespace korvane::check
