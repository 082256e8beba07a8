/*
 * Maps a host's plug-in name to its mode and a mode to its short tag, keeping no state.
 */
#include "ApplicationTypes.h"

#include <Log.h>

using namespace ORVANE_NAMESPACE;

QString applicationModeTag(int mode)
{
    switch (mode) {
    case Standalone:
        return g_standaloneMode;
    case Photoshop:
        return g_photoshopMode;
    case Lightroom:
        return g_lrMode;
    case Aperture:
        return g_apertureMode;
    // Mode 0, not yet chosen, lands here too, so ask for a tag only once the mode is set.
    default:
        ASSERT(false);
        return QStringLiteral("Unknown");
    }
}

ApplicationMode applicationModeFromPluginName(const QString &pluginName)
{
    if (pluginName == QLatin1String("lightroom"))
        return Lightroom;
    if (pluginName == QLatin1String("aperture"))
        return Aperture;
    if (pluginName == QLatin1String("photoshop"))
        return Photoshop;
    return Standalone;
}
