// korvane-check address: one wallet address checked against an address book file.
#include <nlohmann/json.hpp>

#include "core/AddressDetector.hpp"
#include "core/Json.hpp"
#include "tools/korvane-check/Check.hpp"

namespace korvane::check {
namespace {

constexpr std::string_view kUsage = "address ADDRESS [--book FILE]";

int run(Context& c) {
    const std::optional<std::string> bookFile = takeOption(c.args, "--book");
    expectPositional(c.args, 1, kUsage);
    // The text itself is not repeated in the message: it may be something that must stay private.
    const auto address = AddressDetector::soleAddress(Text::validUTF8(c.args.front()));
    if (!address) throw UsageError("the text is not exactly one wallet address");

    std::vector<AddressBookEntry> book;
    if (bookFile) {
        const std::string bytes = readFile(*bookFile);
        try {
            book = addressBookFromJson(Json::parse(bytes));
        } catch (const DecodeError& e) {
            throw UsageError(*bookFile + " is not an address book (a JSON array of entries): " + e.what());
        }
    }
    const AddressVerdict verdict = AddressDetector::check(*address, book);
    nlohmann::ordered_json out;
    const nlohmann::json j = toJson(verdict);
    for (const char* key : {"address", "assessment", "severity", "matchedEntry", "impersonatedEntry"})
        out[key] = nlohmann::ordered_json::parse(Json::dump(j.at(key)));
    c.out << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    return 0;
}

const Registration registration({"address", kUsage, "check a wallet address against a trusted address book", run});

}  // namespace
}  // namespace korvane::check
