// The window of trusted addresses: add an address with a label, see the list, remove an entry.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "app/Guards/AddressBook.hpp"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

namespace DesignSystem {
class Text;
}

class AddressBookView : public QWidget {
    Q_OBJECT

public:
    explicit AddressBookView(AddressBook& book, QWidget* parent = nullptr);

    QLineEdit* labelField() const { return label_; }
    QLineEdit* addressField() const { return address_; }
    QPushButton* addButton() const { return add_; }
    const std::optional<std::string>& error() const { return error_; }

private:
    void add();
    void updateAddButton();
    void renderError();
    void renderEntries();

    AddressBook& book_;
    QLineEdit* label_;
    QLineEdit* address_;
    QPushButton* add_;
    QWidget* errorRow_;
    DesignSystem::Text* errorText_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* rows_;
    DesignSystem::Text* empty_;
    int emptyStretch_ = 0;
    std::optional<std::string> error_;
};

}  // namespace korvane
