#include "MainWindow.h"

#include "Application.h"
#include "PlaceholderProcessEngine.h"

#include <ApplicationTypes.h>

#include <Log.h>
#include <MacOSFunctions.h>
#include <MessageBox.h>
#include <Settings.h>
#include <storageLocation.h>

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>

using namespace ORVANE_NAMESPACE;

CMainWindow::CMainWindow(CApplication *application, QWidget *parent)
    : CBaseMainWindow(application, parent), m_app(application), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(g_appTitle);
    m_label->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_label);
    CSettings settings(nullptr, false);
    m_lastUsedPictureDir =
        settings.value(QStringLiteral("mw.recentFolder"), CStorageLocation::getSamplePicturesLocation()).toString();
}

void CMainWindow::setImageActionsEnabled(bool enabled)
{
    m_imageActionsEnabled = enabled;
}

bool CMainWindow::openImage(const QString &path, bool)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_app->placeholderProcessEngine()->setOpenedImagePath(absolute);
    m_label->setText(QFileInfo(absolute).fileName());
    logLine('D', QStringLiteral("Open image request: ") + absolute);
    qInfo("Open image request: %s", qPrintable(absolute));
    return true;
}

bool CMainWindow::openFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

void CMainWindow::clearOpenedImage()
{
    m_app->placeholderProcessEngine()->setOpenedImagePath(QString());
    m_label->clear();
    setWindowTitle(g_appTitle);
}

bool CMainWindow::saveOpenedFileTo(const QString &path)
{
    // Saving needs the process engine; until then nothing is written.
    logError(QStringLiteral("Saving is not available: ") + path);
    return false;
}

void CMainWindow::setOpenedFileTitle(const QString &path)
{
    setWindowTitle(g_appTitle + QStringLiteral(" - ") + QFileInfo(path).fileName());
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
