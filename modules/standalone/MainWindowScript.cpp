// The window's slots for automated test scripts (run by CScripting, reachable
// only from scripts given on the program's own command line), the
// developer's style-sheet reload, and the hook of the previous/next actions.
#include "MainWindow.h"

#include "Application.h"
#include "MainWindowFilesNavigator.h"

#include <CBaseGraphicsScene.h>
#include <CRectangleNode.h>
#include <CUndoController.h>
#include <CropGraphicsItems.h>
#include <CustomUndoCommands.h>
#include <IProcessEngine.h>

#include <AppStyleSheets.h>
#include <LanguageManager.h>
#include <MessageBox.h>
#include <Scripting.h>

#include <QtCore/QDir>
#include <QtGui/QImageReader>
#include <QtScript/QScriptEngine>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

using namespace ORVANE_NAMESPACE;

namespace {

// Items of the after scene are named with this prefix.
const QString kAfterPrefix = QStringLiteral("After");
const QString kScriptSliderStepText = QStringLiteral("Slider value changed from script");
constexpr int kMessageBoxHeight = 165;

// The topmost tool node of that name on `scene`.
CRectangleNode *findNode(const QList<QGraphicsItem *> &items, const QString &name)
{
    for (QGraphicsItem *item : items) {
        auto *node = qobject_cast<CRectangleNode *>(item->toGraphicsObject());
        if (node && node->objectName() == name)
            return node;
    }
    return nullptr;
}

CCropPoint *findCropPoint(const QList<QGraphicsItem *> &items, const QString &name)
{
    for (QGraphicsItem *item : items) {
        auto *point = dynamic_cast<CCropPoint *>(item);
        if (point && point->objectName() == name)
            return point;
    }
    return nullptr;
}

QList<QGraphicsItem *> itemsOf(const QGraphicsScene *scene)
{
    return scene ? scene->items(Qt::DescendingOrder) : QList<QGraphicsItem *>();
}

// A tool node on the scene its name chooses, else a crop handle on the after
// scene. At most one of the two is set.
void findScriptItem(const QGraphicsScene *after, const QGraphicsScene *before, const QString &name,
                    CRectangleNode **node, CCropPoint **cropPoint)
{
    const bool onAfter = name.startsWith(kAfterPrefix);
    const QList<QGraphicsItem *> chosen = itemsOf(onAfter ? after : before);
    *node = findNode(chosen, name);
    *cropPoint = *node ? nullptr : findCropPoint(onAfter ? chosen : itemsOf(after), name);
}

} // namespace

bool CMainWindow::movePoint(QString name, int x, int y)
{
    const QPointF requested(x, y);
    CRectangleNode *node = nullptr;
    CCropPoint *cropPoint = nullptr;
    findScriptItem(m_afterScene, m_beforeScene, name, &node, &cropPoint);
    if (node) {
        IProcessEngine *processEngine = engine();
        const QPointF target =
            node->m_restrictToImage && processEngine ? processEngine->constrainResultPoint(requested) : requested;
        node->setPos(target);
        emit node->posChangedAfterScript(node);
        return true;
    }
    if (cropPoint) {
        // The crop rectangle resizes as for a drag of the handle to the point.
        QPointF proposed;
        switch (cropPoint->kind()) {
        case CCropPoint::HorizontalEdge:
            proposed = QPointF(cropPoint->pos().x(), requested.y());
            break;
        case CCropPoint::VerticalEdge:
            proposed = QPointF(requested.x(), cropPoint->pos().y());
            break;
        default:
            proposed = cropPoint->computeConstrainedPosition(requested);
            break;
        }
        emit cropPoint->itemPosWillChanged(cropPoint, proposed, requested);
        return true;
    }
    return false;
}

bool CMainWindow::movePointNormalized(QString name, QString sourceImagePath, float x, float y)
{
    // Fractions of the given file's pixel size, not of the image shown.
    QImageReader reader(sourceImagePath);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    return movePoint(name, qRound(float(image.width()) * x), qRound(float(image.height()) * y));
}

QScriptValue CMainWindow::getPointPosition(QString name)
{
    CRectangleNode *node = nullptr;
    CCropPoint *cropPoint = nullptr;
    findScriptItem(m_afterScene, m_beforeScene, name, &node, &cropPoint);
    if (!node && !cropPoint)
        return QScriptValue();
    const QPointF pos = node ? node->pos() : cropPoint->pos();
    QScriptValue point = CScripting::instance().scriptEngine()->newObject();
    point.setProperty(QStringLiteral("x"), pos.x());
    point.setProperty(QStringLiteral("y"), pos.y());
    return point;
}

void CMainWindow::scriptSliderUndoHelper(QString sliderName)
{
    // Steps of the same slider made within the merge window become one.
    CUndoController::instance().pushUndoCommand(
        new CSliderCustomUndoCommnd(kScriptSliderStepText, CCEDualString(sliderName)));
}

int CMainWindow::getAppStartupTime()
{
    // 0 until the first show recorded its time.
    const QTime start = m_app ? m_app->startTime().time() : QTime();
    return start.msecsTo(m_firstShowTime);
}

bool CMainWindow::isSaveEnabled()
{
    return ui.saveButton->isEnabled();
}

bool CMainWindow::imageBrowserModeActive()
{
    return ui.imageBrowserStackedWidget->currentWidget() == ui.imageBrowserPage;
}

void CMainWindow::applyCurrentCorrectionAAT()
{
    if (!ui.correctionToolPane->isVisible())
        return;
    // The strip keeps the panes of other tools hidden beside the current one.
    for (QAbstractButton *button : ui.correctionToolPane->findChildren<QAbstractButton *>(QStringLiteral("applyButton"))) {
        if (button->isVisible()) {
            button->click();
            ui.correctionToolPane->repaint();
            return;
        }
    }
}

void CMainWindow::cancelCurrentCorrectionAAT()
{
    if (!ui.correctionToolPane->isVisible())
        return;
    // What the Escape key does.
    onKeyEscPressed();
}

void CMainWindow::onUpdate_qss()
{
    // A developer aid: the style sheets of this source tree, read again from
    // disk. The folder is fixed when the program is built.
    const QString folder = QStringLiteral(LNVO3_QSS_SOURCE_DIR "/");
    const QString custom = folder + QStringLiteral("custom.qss");
    const QStringList files = {custom, folder + QStringLiteral("slider.qss"), folder + QStringLiteral("settings.qss"),
                               folder + QStringLiteral("mac.qss"),
                               folder + QStringLiteral("extra-mac-") + CLanguageManager::instance()->currentLanguageAbbrv()
                                   + QStringLiteral(".qss")};
    const QStringList opened = setAppStyleSheet(files, qApp);
    if (!opened.contains(custom))
        CMessageBox::warning(this, QStringLiteral("Error opening custom QSS file: ") + custom, kMessageBoxHeight);
}

void CMainWindow::updateFileNavigationButtons()
{
    if (m_filesNavigator)
        m_filesNavigator->updateFileNavigationButtons();
}
