#pragma once
// Shows the before scene in the current after view while the Compare button
// or its key is held. While the before scene is shown the switcher watches
// the whole application: the key's release, any other key, or any other
// shortcut brings the corrected scene back. GUI thread only.
#include <QtCore/QObject>
#include <QtGui/QKeySequence>

class CBeforeAfterView;

class CBeforeVsAfterSceneSwitcher : public QObject
{
    Q_OBJECT
public:
    // `currentView` points at the window's member that holds the current
    // after view; it is read at every switch and may hold null.
    CBeforeVsAfterSceneSwitcher(QObject *parent, const QKeySequence &keys, CBeforeAfterView *const *currentView);
    ~CBeforeVsAfterSceneSwitcher() override;

    bool showsBefore() const { return m_showsBefore; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sceneChanged(bool bToBefore);

public slots:
    void switchFromAfterToBefore();
    void switchFromBeforeToAfter();
    void switchScene(bool bToBefore);

private:
    CBeforeAfterView *currentView() const;
    void switchBack();

    QKeySequence m_keys;
    CBeforeAfterView *const *m_currentViewRef = nullptr;
    bool m_showsBefore = false;
};
