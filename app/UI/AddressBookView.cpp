#include "app/UI/AddressBookView.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/Platform/Platform.hpp"
#include "app/UI/DesignSystem.hpp"

namespace korvane {

namespace {

using namespace DesignSystem;


// A symbol before a caption text.
QWidget* symbolLine(std::string_view symbolName, std::optional<Tone> tone, DesignSystem::Text* text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // A tertiary-text symbol without a tone; drawn again in the new colours when the theme changes.
    row->addWidget(symbolLabel(symbolName, tone, 13, line, 2), 0, Qt::AlignTop);
    text->setParent(line);
    row->addWidget(text, 1);
    return line;
}

}  // namespace

AddressBookView::AddressBookView(AddressBook& book, QWidget* parent) : QWidget(parent), book_(book) {
    setObjectName(QStringLiteral("AddressBookView"));
    setMinimumSize(640, 440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    column->addWidget(new HeroHeader(
        "book.closed.fill", Tone::accent, tr("Trusted addresses"),
        words("Your own wallets, exchange deposit addresses and regular counterparties. When you copy an address that "
              "looks like one of these but is not identical, Korvane stops you. That is address poisoning, and it cost "
              "one trader $50 million this year."),
        this));

    auto* form = new Card(this, 12);
    auto* fields = static_cast<QVBoxLayout*>(form->layout());
    fields->setSpacing(6);
    label_ = new QLineEdit(form);
    label_->setPlaceholderText(tr("Label, for example Ledger BTC or Binance deposit"));
    fields->addWidget(label_);
    auto* addressRow = new QHBoxLayout;
    address_ = new QLineEdit(form);
    address_->setPlaceholderText(tr("Address"));
    address_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    add_ = prominentButton(tr("Add"), Tone::accent, form);
    addressRow->addWidget(address_, 1);
    addressRow->addWidget(add_);
    fields->addLayout(addressRow);
    errorText_ = new DesignSystem::Text({}, TextStyle::caption, nullptr);
    errorText_->setTone(Tone::red);
    errorRow_ = symbolLine("exclamationmark.circle", Tone::red, errorText_, form);
    fields->addWidget(errorRow_);
    column->addWidget(form);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setMinimumHeight(200);
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("AddressList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    rows_->addStretch(1);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);

    empty_ = new DesignSystem::Text(words("No addresses saved yet. Add the addresses you send to most. Stored only on this Mac."),
                      TextStyle::callout, this, 1);
    column->addWidget(empty_);
    // Takes the list's space while the list is hidden, so the tip stays at the bottom.
    column->addStretch(0);
    emptyStretch_ = column->count() - 1;

    auto* tip = new DesignSystem::Text(tr("Copy each address from the wallet app itself, never from a transaction history or a chat."),
                         TextStyle::caption, nullptr, 2);
    column->addWidget(symbolLine("lightbulb", std::nullopt, tip, this));

    connect(address_, &QLineEdit::textChanged, this, &AddressBookView::updateAddButton);
    connect(add_, &QPushButton::clicked, this, &AddressBookView::add);
    // Return in the address field adds even while the button is disabled, so the user learns why.
    connect(address_, &QLineEdit::returnPressed, this, &AddressBookView::add);
    connect(&book_, &AddressBook::entriesChanged, this, &AddressBookView::renderEntries);

    updateAddButton();
    renderError();
    renderEntries();
}

void AddressBookView::updateAddButton() {
    // Spaces and tabs only: line breaks are not trimmed here (the book decides about those).
    const std::string text = address_->text().toStdString();
    add_->setEnabled(text.find_first_not_of(" \t") != std::string::npos);
}

void AddressBookView::add() {
    error_ = book_.add(label_->text().toStdString(), address_->text().toStdString());
    if (!error_) {
        label_->clear();
        address_->clear();
    }
    renderError();
}

void AddressBookView::renderError() {
    errorText_->setText(error_ ? qt(*error_) : QString());
    errorRow_->setVisible(error_.has_value());
}

void AddressBookView::renderEntries() {
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        // Deleted later: the click that removed an entry may come from a button in its row.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const auto& entries = book_.entries();
    int index = 0;
    for (const AddressBookEntry& entry : entries) {
        auto* row = new QWidget(list_);
        row->setObjectName(QStringLiteral("AddressEntry"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* label = new DesignSystem::Text(qt(entry.label), TextStyle::callout, row);
        QFont medium = label->font();
        medium.setWeight(QFont::Medium);
        label->setFont(medium);
        auto* value = new DesignSystem::Text(qt(entry.address.value), TextStyle::monospacedCaption, row, 1);
        value->setBreakAnywhere(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        texts->addWidget(label);
        texts->addWidget(value);
        line->addLayout(texts, 1);
        line->addWidget(new DesignSystem::Text(qt(chain::rawValue(entry.address.chain)), TextStyle::caption, row, 2), 0, Qt::AlignVCenter);
        auto* remove = symbolButton("trash", Tone::red, tr("Remove"), row);
        remove->setObjectName(QStringLiteral("RemoveEntry"));
        const std::string id = entry.id;
        connect(remove, &QPushButton::clicked, this, [this, id] { book_.remove(id); });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        rows_->insertWidget(index++, row);
    }
    scroll_->setVisible(!entries.empty());
    static_cast<QVBoxLayout*>(layout())->setStretch(emptyStretch_, entries.empty() ? 1 : 0);
    empty_->setVisible(entries.empty());
}

}  // namespace korvane
