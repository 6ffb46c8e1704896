#include "core/KnownPublishers.hpp"

#include "core/Core.hpp"

namespace korvane {

bool KnownPublisher::matches(const SignatureInfo& signature) const {
    if (signature.teamID && teamIDs.contains(*signature.teamID)) return true;
    if (!signature.authority) return false;
    const std::string authority = Text::lowercased(*signature.authority);
    for (std::string_view organization : organizations)
        if (Text::contains(authority, Text::lowercased(organization))) return true;
    return false;
}

namespace KnownPublishers {

const std::vector<KnownPublisher>& all() {
    static const std::vector<KnownPublisher> table = {
        {"Zoom", {"zoom"}, {"BJ4HAAB9B3"}, {"Zoom Video Communications"}},
        {"Microsoft Teams", {"teams", "msteams"}, {"UBF8T346G9"}, {"Microsoft Corporation"}},
        {"Skype", {"skype"}, {"UBF8T346G9"}, {"Microsoft Corporation", "Skype"}},
        {"Webex", {"webex"}, {"DE8Y96K9QP"}, {"Cisco"}},
        {"Slack", {"slack"}, {"BQR82RBBHL"}, {"Slack Technologies"}},
        {"Discord", {"discord"}, {"53Q6R32WPB"}, {"Discord"}},
        {"Google Chrome", {"googlechrome", "google chrome"}, {"EQHXZ8M8AV"}, {"Google LLC"}},
        {"Telegram", {"telegram"}, {}, {"Telegram"}},
        {"Ledger Live", {"ledger live", "ledgerlive", "ledger-live", "ledger_live"}, {}, {"Ledger"}},
        {"Trezor Suite", {"trezor"}, {}, {"SatoshiLabs", "Trezor"}},
        {"Exodus", {"exodus"}, {}, {"Exodus Movement"}},
        {"TradingView", {"tradingview"}, {}, {"TradingView"}},
        {"MetaTrader", {"metatrader", "mt5", "mt4"}, {}, {"MetaQuotes"}},
        {"Electrum", {"electrum"}, {}, {"Electrum Technologies"}},
        {"Brave", {"brave"}, {"KL8N8XSYF4"}, {"Brave Software"}},
    };
    return table;
}

const std::vector<NonExistentApp>& nonExistentApps() {
    static const std::vector<NonExistentApp> table = {
        {"googlemeet", "Google Meet"}, {"google meet", "Google Meet"}, {"google-meet", "Google Meet"},
        {"gmeet", "Google Meet"},      {"metamask", "MetaMask"},       {"phantom wallet", "Phantom"},
    };
    return table;
}

const KnownPublisher* claimed(std::string_view name) {
    const std::string lower = Text::lowercased(name);
    for (const KnownPublisher& publisher : all())
        for (std::string_view token : publisher.tokens)
            if (Text::contains(lower, token)) return &publisher;
    return nullptr;
}

}  // namespace KnownPublishers
}  // namespace korvane
