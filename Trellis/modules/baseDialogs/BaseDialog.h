#pragma once

// The base of every dialog of the application: frameless and translucent (a
// dialog draws its own frame), dragged with the left button, centred over its
// parent's screen when first shown, and announced to the script runner so that
// test scripts can reach it.

#include "utilsDll_global.h"

#include <QtCore/QPoint>
#include <QtWidgets/QDialog>

namespace ORVANE_NAMESPACE {

class UTILSDLL_EXPORT CBaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CBaseDialog(QWidget *parent = nullptr);
    ~CBaseDialog() override;

    Q_INVOKABLE QString getObjectName();

    // Whether the dialog is handed to scripts when it is shown.
    virtual bool canUseInAATSignalService() const;

public slots:
    void sendNotification();
    void moveToScreenCenter();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Height of the band at the top in which a press starts a drag; 0: anywhere.
    int m_dragAreaHeight = 0;

private:
    bool m_firstShow = true;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace ORVANE_NAMESPACE
