// The small helpers every window uses.
#include "app/UI/DesignSystem/Kit.hpp"

#include <QBoxLayout>

#include "app/Platform/Platform.hpp"
#include "app/UI/DesignSystem/Controls.hpp"
#include "app/UI/DesignSystem/Surfaces.hpp"

namespace korvane::DesignSystem {

QString words(std::string_view text) { return qt(Platform::localWords(text)); }

// The length is passed explicitly, so the view need not be NUL-terminated and nothing past its end
// is read.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string utf8(const QString& text) { return text.toStdString(); }

QString counted(long long count, std::string_view noun) {
    // Only a count of exactly 1 drops the suffix: counted(0, "alert") gives "0 alerts" and
    // counted(-1, "alert") gives "-1 alerts".
    return QStringLiteral("%1 %2%3").arg(count).arg(qt(noun), count == 1 ? QString() : QStringLiteral("s"));
}

Card* section(const QString& title, QBoxLayout* into, QWidget* parent) {
    into->addWidget(new SectionHeader(title, parent));
    auto* card = new Card(parent);
    into->addWidget(card);
    return card;
}

}  // namespace korvane::DesignSystem
