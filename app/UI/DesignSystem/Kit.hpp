// The small helpers every window uses: texts in this system's words, conversions between the
// core's UTF-8 strings and Qt's, counted nouns, and a titled section holding a card.
#pragma once

#include <QString>
#include <string>
#include <string_view>

class QBoxLayout;
class QWidget;

namespace korvane::DesignSystem {

class Card;

// An application text in this system's words ("this Mac" becomes "this computer" on Linux).
QString words(std::string_view text);
// UTF-8 to QString and back.
QString qt(std::string_view text);
std::string utf8(const QString& text);
// "1 alert", "2 alerts": the count, a space and the noun with an "s" unless the count is 1.
QString counted(long long count, std::string_view noun);

// A section header titled `title` above a new card, both added to `into`; the card is returned
// for its rows.
Card* section(const QString& title, QBoxLayout* into, QWidget* parent);

}  // namespace korvane::DesignSystem
