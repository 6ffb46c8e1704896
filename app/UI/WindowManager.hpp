// Opens the application's ordinary windows by kind and keeps one window per kind. A closed
// window stays here and comes back as it was; only the onboarding window is discarded. The
// composition root registers each kind's content; a kind without content shows a window saying
// the tool is coming.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

namespace korvane {

class WindowManager : public QObject {
    Q_OBJECT

public:
    using Content = std::function<QWidget*()>;

    struct Kind {
        const char* key;
        const char* title;
        QSize size;  // empty = the content's natural size
        bool resizable;
    };
    static const Kind* kind(const QString& key);

    explicit WindowManager(QObject* parent = nullptr);
    ~WindowManager() override;

    // Content of a kind ("scan", "addresses", "incident", "settings", "onboarding"), built the
    // first time the window opens.
    void setContent(const QString& key, Content content);

    // Opens the window of the kind, building it the first time, and brings it to the front.
    QWidget* show(const QString& key);
    QWidget* showScan() { return show(QStringLiteral("scan")); }
    QWidget* showAddressBook() { return show(QStringLiteral("addresses")); }
    QWidget* showIncident() { return show(QStringLiteral("incident")); }
    QWidget* showSettings() { return show(QStringLiteral("settings")); }
    QWidget* showOnboarding() { return show(QStringLiteral("onboarding")); }

    // Closes the window of the kind and forgets it: the next show builds a fresh one.
    void discard(const QString& key);
    QWidget* window(const QString& key) const;

private:
    std::map<QString, QPointer<QWidget>> windows_;
    std::map<QString, Content> contents_;
};

}  // namespace korvane
