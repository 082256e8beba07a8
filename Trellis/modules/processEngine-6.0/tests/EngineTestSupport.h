#pragma once

// What the engine's tests share: a started correction engine with a drawn
// photograph, small dictionary helpers, and the way into the process
// engine's target cache, automatic-value slots and the state the rotation
// and rendering requests would otherwise set.

#include "EngineFixture.h"

#include "AgentProviders.h"
#include "CEDualString.h"
#include "ProcessEngine.h"

#include <initializer_list>
#include <string>

namespace EngineTestSupport {

inline std::string key(const CCEDualString &k)
{
    return k.toStdString();
}

inline Orvane::ValueArray numbers(std::initializer_list<double> list)
{
    Orvane::ValueArray array;
    for (double v : list)
        array.Append(Orvane::Value(v));
    return array;
}

// Sixteen zeros: four reference lines of no length, which the engine cannot prepare.
inline Orvane::ValueArray collapsedKeystoningPoints()
{
    Orvane::ValueArray zeros;
    for (int i = 0; i < 16; ++i)
        zeros.Append(Orvane::Value(0.0));
    return zeros;
}

// The correction engine, running from start() until the session goes, and a
// 600 x 400 photograph of the drawn scene.
class CEngineSession
{
public:
    ~CEngineSession() { Orvane::Engine::Finalize(); }
    bool start()
    {
        if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()) || !m_dir.isValid())
            return false;
        m_photo = EngineFixture::writePhoto(m_dir, 600, 400);
        return !m_photo.isEmpty();
    }
    const QTemporaryDir &dir() const { return m_dir; }
    const QString &photo() const { return m_photo; }

private:
    QTemporaryDir m_dir;
    QString m_photo;
};

} // namespace EngineTestSupport

struct CProcessEngineTestAccess
{
    static Orvane::Target *acquireTarget(CProcessEngine &engine, const Orvane::Dictionary &parameters,
                                         const QString &key, unsigned mode, bool prepare)
    {
        return engine.acquireTarget(parameters, key, mode, prepare);
    }
    static void releaseTarget(CProcessEngine &engine, Orvane::Target *target, const QString &key)
    {
        engine.releaseTarget(target, key);
    }
    // The calling thread's cached target under (key, mode), or null.
    static Orvane::Target *cachedTarget(CProcessEngine &engine, const QString &key, unsigned mode)
    {
        return engine.m_agentProvider
                   ? engine.m_agentProvider->targetForCurrentThread(CCachedTargetKey::forText(mode, key))
                   : nullptr;
    }
    static Orvane::Value automaticCropRect(CProcessEngine &engine) { return engine.automaticCropRect(); }
    static void setRotation(CProcessEngine &engine, int rotation)
    {
        engine.m_currentImageRotation.set(rotation);
        engine.applyOutputRotation();
    }
    static void setLastTransformationParameters(CProcessEngine &engine, const Orvane::Dictionary &parameters)
    {
        engine.m_lastTransformationParameters = parameters;
    }
    static CProcessEngine::AutoValueSlot slot(const CProcessEngine &engine, int type)
    {
        return engine.m_autoValues[type - 1].get();
    }
    static void setSlot(CProcessEngine &engine, int type, const CProcessEngine::AutoValueSlot &slot)
    {
        engine.m_autoValues[type - 1].set(slot);
    }
    // The type autoValueSlotForMode gives, or -1 when it gives no slot.
    static int slotTypeForMode(CProcessEngine &engine, const Orvane::Value &mode)
    {
        int type = -1;
        return engine.autoValueSlotForMode(mode, &type) ? type : -1;
    }
    static CProcessEngine::AutoValueSlot extractAutoValue(CProcessEngine &engine, const Orvane::Dictionary &input,
                                                          const Orvane::Dictionary &output, int type)
    {
        CProcessEngine::AutoValueSlot slot;
        engine.extractAutoValue(input, output, type, &slot);
        return slot;
    }
    // A rendering of the open image's current parameters.
    static void renderingReported(CProcessEngine &engine, const Orvane::Dictionary &input,
                                  const Orvane::Dictionary &output)
    {
        renderingReported(engine, engine.parameterGeneration(false), input, output);
    }
    // A rendering of the given parameter generation of the open image.
    static void renderingReported(CProcessEngine &engine, quint64 generation, const Orvane::Dictionary &input,
                                  const Orvane::Dictionary &output)
    {
        engine.onLastTransformationParametersChanged(engine.m_image.data(), engine.m_imageSerial, generation, input,
                                                     output);
    }
};
