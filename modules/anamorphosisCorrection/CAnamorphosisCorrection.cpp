/*
 * Keeps the selected kind of volume deformation and mirrors it into two engine parameters.
 * Enabling the module and activating a kind both end in writeSelection, which writes the
 * parameters or, when there is nothing to apply, hands over to removeSelection. The module reset
 * and applyCorrection go straight to removeSelection. The kind and the base state are saved
 * together as one map and read back without an engine write.
 */
#include "CAnamorphosisCorrection.h"

#include "CAnamorphosisSettings.h"
#include "ApplicationTypes.h"
#include "CEParameterKeys.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "Log.h"

#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QVariant>

namespace {

const QString kBaseCorrection = QStringLiteral("baseCorrection");
// The saved name ends in "Typ"; stored states depend on it.
const QString kSelectedType = QStringLiteral("selectedAnamorphosisTyp");

} // namespace

CAnamorphosisCorrection::CAnamorphosisCorrection() : CBaseCorrectionModule(1) {}

CAnamorphosisCorrection::~CAnamorphosisCorrection() = default;

QString CAnamorphosisCorrection::key() const
{
    return OrvaneUtils::g_anamorphosisId;
}

QString CAnamorphosisCorrection::title() const
{
    return tr("VOLUME SKEW");
}

bool CAnamorphosisCorrection::isCancelable() const
{
    return false;
}

void CAnamorphosisCorrection::attachToHost(ICorrectionModuleHost *) {}

QWidget *CAnamorphosisCorrection::createToolPane(QWidget *)
{
    return nullptr;
}

void CAnamorphosisCorrection::updateToolPaneIcon() {}

void CAnamorphosisCorrection::additionalControlTouched(const QString &) {}

void CAnamorphosisCorrection::resetCorrection() {}

// The kind is cleared before the engine is looked up, so it is forgotten even when there is no
// host or engine to take the parameters from.
void CAnamorphosisCorrection::removeSelection()
{
    m_selectedType = NoType;
    IProcessEngine *engine = m_host ? m_host->processEngine() : nullptr;
    if (!engine)
        return;
    engine->removeCEProperty(kCEAnamorphosisActive);
    engine->removeCEProperty(kCEAnamorphosisType);
}

// Disabling forgets the kind, so enabling again writes nothing until a kind is activated or
// restored. For the same reason a kind activated while the module is disabled is lost at once.
// When enabled, "fisheyeCorrection" ends as kCESpherical and "hvCorrection" as kCECylindrical.
void CAnamorphosisCorrection::writeSelection()
{
    if (!m_isEnabled || m_selectedType == NoType) {
        removeSelection();
        return;
    }
    IProcessEngine *engine = m_host ? m_host->processEngine() : nullptr;
    if (!engine)
        return;
    engine->changePropertyBool(kCEAnamorphosisActive, true);
    engine->changeCEPropertyString(kCEAnamorphosisType, m_selectedType == Diagonal ? kCESpherical : kCECylindrical);
}

void CAnamorphosisCorrection::setEnabled(bool enabled, const QStringList &)
{
    m_isEnabled = enabled;
    writeSelection();
}

void CAnamorphosisCorrection::activateSpecificCorrection(const QString &argument)
{
    if (argument == hvCorrection())
        m_selectedType = HorizontalVertical;
    else if (argument == fisheyeCorrection())
        m_selectedType = Diagonal;
    writeSelection();
}

void CAnamorphosisCorrection::resetModule(bool)
{
    removeSelection();
    emit resetModuleUI();
}

void CAnamorphosisCorrection::resetForNewImage()
{
    resetModule(true);
    emit resetForNewImageSignal();
}

void CAnamorphosisCorrection::applyCorrection(bool *applied)
{
    if (applied)
        *applied = false;
    removeSelection();
}

QByteArray CAnamorphosisCorrection::serialize()
{
    QMap<QString, QVariant> map;
    map.insert(kBaseCorrection, serializeBaseState());
    map.insert(kSelectedType, m_selectedType);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

void CAnamorphosisCorrection::deserialize(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> map;
    QDataStream in(state);
    in >> map;
    // The map is read whole into a local before members change. An empty array fails with a read
    // past the end, and bytes left over after the map are refused too.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        OrvaneUtils::logError(QStringLiteral("CAnamorphosisCorrection::deserialize: damaged state ignored"));
        return;
    }
    if (map.contains(kBaseCorrection))
        deserializeBaseState(map.value(kBaseCorrection).toByteArray());
    if (map.contains(kSelectedType))
        m_selectedType = map.value(kSelectedType).toInt();
}

QWidget *CAnamorphosisCorrection::createSettingsWidget(QWidget *parent)
{
    auto *pane = new CAnamorphosisSettings(this, parent);
    // The names in SIGNAL and SLOT are matched at run time, so renaming either side still compiles
    // but breaks the connection.
    connect(this, SIGNAL(resetModuleUI()), pane, SLOT(moduleReseted()));
    return pane;
}
