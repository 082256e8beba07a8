#pragma once

// The about window: logo, version, home-page link, the maker's copyright line,
// a legal notice and the acknowledgement texts of the libraries the product
// uses (the *.txt files of share/lnvo3/Licenses). Modeless and short-lived:
// it deletes itself when closed and closes when it loses activation after
// its first show. GUI thread.

#include "BaseDialog.h"

#include <memory>

// Outside the namespace: the style sheets select it by the plain class name.
class UTILSDLL_EXPORT CAboutDlg : public ORVANE_NAMESPACE::CBaseDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
    // Stops the licence reader and waits for it before the widgets go.
    ~CAboutDlg() override;

    // Appends " <suffix>" to the product name; an empty suffix changes nothing.
    void updateProductName(const QString &suffix);

public slots:
    // One more acknowledgement label, below the others: built on a later turn
    // of the event loop, and only once a shown box has been painted.
    void addFileContents(const QString &contents);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scheduleNextLabel();
    void addLabel(const QString &contents);

    class Private;
    std::unique_ptr<Private> d;
};
