#include "core/KnownPublishers.hpp"

#include "core/Core.hpp"
#include "core/LinkAnalyzer.hpp"

namespace korvane {

bool KnownPublisher::matches(const SignatureInfo& signature) const {
    if (signature.teamID && teamIDs.contains(*signature.teamID)) return true;
    if (!signature.authority) return false;
    const std::string authority = Text::lowercased(*signature.authority);
    for (std::string_view organization : organizations)
        if (Text::contains(authority, Text::lowercased(organization))) return true;
    return false;
}

bool KnownPublisher::servedFrom(std::string_view address) const {
    const std::string host = Text::lowercased(LinkAnalyzer::hostOf(address));
    if (host.empty()) return false;
    for (std::string_view domain : hosts)
        if (host == domain || Text::endsWith(host, "." + std::string(domain))) return true;
    return false;
}

namespace KnownPublishers {

const std::vector<KnownPublisher>& all() {
    static const std::vector<KnownPublisher> table = {
        {"Zoom", {"zoom"}, {"BJ4HAAB9B3"}, {"Zoom Video Communications"}, {"zoom.us", "zoom.com"}},
        {"Microsoft Teams", {"teams", "msteams"}, {"UBF8T346G9"}, {"Microsoft Corporation"}, {"microsoft.com"}},
        {"Skype", {"skype"}, {"UBF8T346G9"}, {"Microsoft Corporation", "Skype"}, {"skype.com", "microsoft.com"}},
        {"Webex", {"webex"}, {"DE8Y96K9QP"}, {"Cisco"}, {"webex.com", "cisco.com"}},
        {"Slack", {"slack"}, {"BQR82RBBHL"}, {"Slack Technologies"}, {"slack.com", "slack-edge.com"}},
        {"Discord", {"discord"}, {"53Q6R32WPB"}, {"Discord"}, {"discord.com", "discordapp.net", "discordapp.com"}},
        {"Google Chrome", {"googlechrome", "google chrome"}, {"EQHXZ8M8AV"}, {"Google LLC"}, {"google.com"}},
        {"Telegram", {"telegram"}, {}, {"Telegram"}, {"telegram.org"}},
        {"Ledger Live", {"ledger live", "ledgerlive", "ledger-live", "ledger_live"}, {}, {"Ledger"}, {"ledger.com"}},
        {"Trezor Suite", {"trezor"}, {}, {"SatoshiLabs", "Trezor"}, {"trezor.io"}},
        {"Exodus", {"exodus"}, {}, {"Exodus Movement"}, {"exodus.com"}},
        {"TradingView", {"tradingview"}, {}, {"TradingView"}, {"tradingview.com"}},
        {"MetaTrader", {"metatrader", "mt5", "mt4"}, {}, {"MetaQuotes"}, {"metaquotes.net", "metatrader5.com", "metatrader4.com"}},
        {"Electrum", {"electrum"}, {}, {"Electrum Technologies"}, {"electrum.org"}},
        {"Brave", {"brave"}, {"KL8N8XSYF4"}, {"Brave Software"}, {"brave.com"}},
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
