// Opening and closing images in the main window.
#include "MainWindow.h"

#include "Application.h"

#include <ApplicationTypes.h>
#include <Log.h>
#include <MessageBox.h>

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>

using namespace ORVANE_NAMESPACE;

void CMainWindow::setImageActionsEnabled(bool enabled)
{
    m_imageActionsEnabled = enabled;
}

void CMainWindow::browseFolderOfFile(const QString &) {}

void CMainWindow::resetForNewImage() {}

bool CMainWindow::openImage(const QSharedPointer<COrvaneImageWrapper> &, bool)
{
    return false;
}

bool CMainWindow::openHostImage(const QSharedPointer<COrvaneImageWrapper> &)
{
    return false;
}

bool CMainWindow::openFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

void CMainWindow::clearOpenedImage()
{
    setWindowTitle(g_appTitle);
}

bool CMainWindow::returnResultToPhotoshop()
{
    return false;
}

bool CMainWindow::saveOpenedFileTo(const QString &path)
{
    // Saving needs the process engine; until then nothing is written.
    logError(QStringLiteral("Saving is not available: ") + path);
    return false;
}

void CMainWindow::setImageModified(bool modified)
{
    m_modified = modified;
}

bool CMainWindow::isImageModified() const
{
    return m_modified;
}

void CMainWindow::setOpenedFileTitle(const QString &path)
{
    if (path.isEmpty()) {
        setWindowTitle(g_appTitle + QStringLiteral(".1"));
        return;
    }
    setWindowTitle(g_appTitle + QStringLiteral(".1 - ") + QFileInfo(path).fileName());
    logLine('D', QStringLiteral("Opened image file size: ") + QString::number(QFileInfo(path).size()));
}

bool CMainWindow::openMultipleImages()
{
    if (menuBar())
        menuBar()->setEnabled(false);
    QCoreApplication::processEvents();
    WindowActivator::activate(this);
    CMessageBox::warning(this, tr("Sorry but this application doesn't support opening multiply images"), 165);
    if (menuBar())
        menuBar()->setEnabled(true);
    return true;
}

void CMainWindow::setQuitEnabled(bool) {}

void CMainWindow::onImageProcessingError(int) {}

void CMainWindow::onFinishImageProcessing() {}
