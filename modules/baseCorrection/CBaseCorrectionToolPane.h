#pragma once

// The base of a correction's tool pane (the palette with the tool's Apply and
// Reset buttons): both report their user activity to the correction-module
// host and ask for an undo step. GUI thread only.

#include <QtGui/QColor>
#include <QtWidgets/QFrame>

class CUndoCommand;
class ICorrectionModuleHost;

class CBaseCorrectionToolPane : public QFrame
{
    Q_OBJECT
public:
    // The host is not owned.
    CBaseCorrectionToolPane(QWidget *parent, ICorrectionModuleHost *host, const QString &correctionId);
    ~CBaseCorrectionToolPane() override;

    ICorrectionModuleHost *correctionModuleHost() const { return m_host; }
    QString correctionId() const { return m_correctionId; }

signals:
    void preview();
    void onColorChanged(QColor color);
    void onCreateUndoCommand(QString text);
    // The controller takes ownership of the step.
    void onPushUndoCommand(CUndoCommand *command);

protected slots:
    void apply();
    void reset();

private:
    void reportAndRecord(const QString &activity, const QString &undoText);

    QString m_correctionId;
    ICorrectionModuleHost *m_host = nullptr;
};
