// The first-run window: what Korvane guards and a button that turns the guards on.
#pragma once

#include <QWidget>
#include <functional>

namespace korvane {

class FirstRunView : public QWidget {
    Q_OBJECT

public:
    // `finish` runs when the user presses "Start protecting".
    explicit FirstRunView(std::function<void()> finish, QWidget* parent = nullptr);

private:
    std::function<void()> finish_;
};

}  // namespace korvane
