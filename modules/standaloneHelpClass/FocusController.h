#pragma once

// Its own keyboard focus order for a group of controls: Tab and Shift+Tab
// move through the entries in the given order, skipping hidden, disabled and
// deleted ones, and wrap around at both ends. Entries may be widgets or
// graphics objects on a scene (which Qt's focus chain cannot mix); an entry
// must have an invokable "setFocus()". Watches the application's events, so
// it also follows clicks and focus changes into and out of the group.
// GUI thread only.

#include <QtCore/QObject>
#include <QtCore/QList>

#include <memory>

class FocusController : public QObject
{
    Q_OBJECT
public:
    // The entries are not owned; the controller filters the application's
    // events from the start.
    FocusController(QObject *parent, const QList<QObject *> &entries);
    ~FocusController() override;

    // Index of the entry that has the group's focus, -1 when none.
    int currentIndex() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void activate();
    void deactivate();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
