/*
 * Builds the panes, frames and undo history that the panel tests run against, and simulates slider
 * drags. A FakePane creates its sliders in the constructor and publishes through a property
 * whether it has additional options, which the frame reads when it is bound. The functions in
 * PanelTest share one engine and one undo controller for the whole program, so openUndoHistory has
 * to be called again wherever a test needs a fresh history.
 */
#include "PanelTestSupport.h"

#include "COutsidePanelWidget.h"
#include "CorrectionInfoWidget.h"
#include "CUndoController.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QUndoStack>
#include <QtWidgets/QVBoxLayout>

namespace {
constexpr int kLabelWidth = 72;
} // namespace

// Trimming removes the blank that join leaves behind an empty argument, so such a line ends with
// the activity.
QStringList TestHost::activityLines() const
{
    QStringList lines;
    for (const Activity &a : activities)
        lines.append(QStringList{a.moduleId, a.activity, a.argument}.join(QLatin1Char(' ')).trimmed());
    return lines;
}

FakePane::FakePane(ICorrectionModuleHost *host, const QString &id, QWidget *parent, int sliderCount,
                   int optionSliders, int firstFocusNumber)
    : CBaseCorrectionSettings(host, id, parent)
{
    auto *layout = new QVBoxLayout(this);
    // Under the frame's switch, as the program's panes sit.
    layout->setContentsMargins(9, 0, 0, 6);
    layout->setSpacing(0);
    optionsArea = new QWidget(this);
    auto *optionsLayout = new QVBoxLayout(optionsArea);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(0);
    for (int i = 0; i < sliderCount; ++i) {
        // The last sliders are the options: with sliderCount 5 and optionSliders 2, indexes 3 and
        // 4 go to the options area.
        const bool option = i >= sliderCount - optionSliders;
        QWidget *area = option ? optionsArea : this;
        auto *slider = new CIntegerBubbleCESlider(area);
        slider->setObjectName(id + QStringLiteral("Slider%1").arg(i));
        slider->setProperty("GUID", slider->objectName());
        // Numbers run on from the first: 10 gives "10,0", "11,0" and so on. A negative number
        // leaves the property unset.
        if (firstFocusNumber >= 0)
            slider->setProperty("FocusOrder", QStringLiteral("%1,0").arg(firstFocusNumber + i));
        SliderSetup<int> setup;
        setup.label = QStringLiteral("%1 %2").arg(option ? QStringLiteral("Detail") : QStringLiteral("Amount")).arg(i + 1);
        setup.positionFrom = 0;
        setup.positionTo = 200;
        // The middle of the positions 0..200, as 0 is the middle of the values -100..100.
        setup.defaultPosition = 100;
        setup.valueFrom = -100;
        setup.valueTo = 100;
        slider->sliderData()->setSliderData(setup);
        // One label column, so the grooves line up as in the program's panes.
        slider->label()->setMinimumWidth(kLabelWidth);
        slider->setCEParameter(CCEDualString(id + QStringLiteral("Param%1").arg(i)));
        connect(slider, qOverload<CCEDualString, int>(&CESlider::parameterChanged), this,
                qOverload<CCEDualString, int>(&FakePane::sliderValueChanged));
        connect(slider, &CESlider::valueChangedManually, this, &FakePane::onSliderValueChangedManually);
        (option ? optionsLayout : layout)->addWidget(slider);
        sliders.append(slider);
    }
    layout->addWidget(optionsArea);
    // Has to be set by the end of construction, because the frame reads it as soon as the module
    // has returned the pane.
    setProperty("ShowHideController", optionSliders > 0);
}

// Keeps each received value in order, so a test can check how often and with what the frame
// called.
void FakePane::onShowAdditionalOptions(bool show)
{
    optionsShown.append(show);
    optionsArea->setVisible(show);
}

void FakePane::createInfoWidget()
{
    // Builds the widget at most once, and not at all for a pane without a message.
    if (infoWidget() || infoMessage.isEmpty())
        return;
    auto *info = new CorrectionInfoWidget(this);
    info->message()->setText(infoMessage);
    layout()->addWidget(info);
    setInfoWidget(info);
}

// With givesFrame false the caller gets null, which lets a test cover a module that offers no
// frame.
COutsidePanelWidget *FakeModule::createOutsidePanelWidget(QWidget *parent)
{
    return givesFrame ? new COutsidePanelWidget(parent) : nullptr;
}

namespace {

// Its state changes on every capture, so consecutive steps never look equal.
class ChangingObject : public ISerializableInterface
{
public:
    // The first capture gives "1", the next "2". Since deserialize ignores its input, an undo does
    // not turn the count back and no value repeats.
    QByteArray serialize() override { return QByteArray::number(++m_count); }
    void deserialize(const QByteArray &, bool, const QString &) override {}
    QString key() const override { return QStringLiteral("changing"); }

private:
    int m_count = 0;
};

} // namespace

namespace PanelTest {

RecordingEngine &engine()
{
    static RecordingEngine theEngine;
    // Set on each call, so the application points to this engine again even if a test replaced it.
    TestApplication::instance()->engine = &theEngine;
    return theEngine;
}

void openUndoHistory()
{
    static ChangingObject object;
    static bool registered = false;
    CUndoController &undo = CUndoController::instance();
    // Calling engine() here also gives the application its engine before the controller first
    // receives the application below.
    engine().pictureLoaded = true;
    if (!registered) {
        undo.setApplicationInterface(TestApplication::instance());
        undo.registerObject(&object);
        registered = true;
    }
    // Drops the steps of earlier tests, while the registration above is done only once per
    // program.
    undo.resetUndoStack();
    undo.createUndoCommand(QStringLiteral("baseline"));
}

QStringList undoTexts()
{
    QStringList texts;
    QUndoStack *stack = CUndoController::instance().undoStack();
    // Index 0 is the oldest command. The count includes undone steps that could still be redone.
    for (int i = 0; i < stack->count(); ++i)
        texts.append(stack->command(i)->text());
    return texts;
}

void dragSlider(CESlider *slider, int dx)
{
    QWidget *inner = slider->innerSlider();
    const QPoint from = inner->rect().center();
    ViewTest::sendMouse(inner, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Multiplying before dividing makes the last move land exactly on `dx`: for 10 the offsets are
    // 2, 5, 7 and 10. A negative `dx` drags to the left.
    for (int step = 1; step <= 4; ++step)
        ViewTest::sendMouse(inner, QEvent::MouseMove, from + QPoint(dx * step / 4, 0), Qt::NoButton, Qt::LeftButton);
    ViewTest::sendMouse(inner, QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

} // namespace PanelTest
