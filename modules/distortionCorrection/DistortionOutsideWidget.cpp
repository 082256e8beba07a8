/*
 * Adds one boolean to the plain frame's saved state and uses it when that state is restored.
 * Saving decodes the base class's bytes as a map, inserts the manual button's checked state and
 * encodes the map again; restoring reads that entry, then passes the same bytes on to the base
 * class. The child buttons are looked up by object name at each use, so renaming one where it is
 * built breaks the lookup here.
 */
#include "DistortionOutsideWidget.h"

#include "CAFModulesManager.h"
#include "CorrectionModeNames.h"
#include "Log.h"
#include "Singleton.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QEvent>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace {

// The frame streams its own map in this version.
constexpr QDataStream::Version kFrameStreamVersion = QDataStream::Qt_5_7;

QMap<QString, QVariant> readFrameMap(const QByteArray &bytes, bool *ok)
{
    QMap<QString, QVariant> map;
    QDataStream in(bytes);
    in.setVersion(kFrameStreamVersion);
    in >> map;
    *ok = in.status() == QDataStream::Ok;
    // A damaged stream gives an empty map, so a restore finds no key and leaves the flag as it
    // was.
    if (!*ok)
        map.clear();
    return map;
}

} // namespace

DistortionOutsideWidget::DistortionOutsideWidget(QWidget *parent) : COutsidePanelWidget(parent)
{
    if (auto *button = findChild<QPushButton *>(QStringLiteral("additionalHeaderControl")))
        button->show();
}

DistortionOutsideWidget::~DistortionOutsideWidget() = default;

QByteArray DistortionOutsideWidget::serializeOwnState()
{
    QByteArray bytes = COutsidePanelWidget::serializeOwnState();
    auto *manual = findChild<QToolButton *>(QStringLiteral("manualDistortion"));
    auto *enabled = findChild<QCheckBox *>(QStringLiteral("checkBoxEnabled"));
    auto *automatic = findChild<QToolButton *>(QStringLiteral("autoDistortion"));
    ASSERT_X_RETURN_VALUE(manual && enabled && automatic, QStringLiteral("Buttons should exist!!!"), bytes);
    bool ok = false;
    QMap<QString, QVariant> map = readFrameMap(bytes, &ok);
    // Bytes that don't decode as a map go back untouched, which keeps the base's state at the cost
    // of the manual flag.
    if (!ok)
        return bytes;
    map.insert(DistortionMode::outsideWidgetManualCheckedKey(), manual->isChecked());
    bytes.clear();
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kFrameStreamVersion);
    out << map;
    return bytes;
}

void DistortionOutsideWidget::deserializeOwnState(const QByteArray &state, bool flag, const QString &text)
{
    bool ok = false;
    const QMap<QString, QVariant> map = readFrameMap(state, &ok);
    const auto it = map.constFind(DistortionMode::outsideWidgetManualCheckedKey());
    if (it != map.constEnd())
        m_manualDistortionChecked = it->toBool();
    COutsidePanelWidget::deserializeOwnState(state, flag, text);
}

bool DistortionOutsideWidget::isAdditionalOptionsButtonForcedHidden() const
{
    // Either condition alone keeps the button available. The flag holds the last restored value,
    // not the button's live state.
    return !Singleton<CAFModulesManager>::instance().loadedCalibrationModule() && !m_manualDistortionChecked;
}

void DistortionOutsideWidget::changeEvent(QEvent *event)
{
    COutsidePanelWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    if (auto *button = findChild<QPushButton *>(QStringLiteral("additionalHeaderControl")))
        button->setToolTip(QCoreApplication::translate("DistortionOutsideWidget", "Delete current Orvane Vitreal Module")
                           + QLatin1Char(' '));
}
