#pragma once

// How tasks reach the engine agent of an opened image. The providers live in
// AgentProviders; a job owns the one its tasks use.

#include <string>

class CBaseTask;

namespace Orvane {
class CalibrationModule;
class Dictionary;
class Region;
class Target;
class ThreadGraph;
} // namespace Orvane

class IOrvaneAgentProvider
{
public:
    virtual ~IOrvaneAgentProvider() = default;
    virtual void removeTarget(Orvane::Target *target, CBaseTask *task) = 0;
    // Null when the image cannot be processed.
    virtual Orvane::Target *addTarget(unsigned mode, const Orvane::Dictionary &parameters, CBaseTask *task) = 0;
    virtual bool scheduleProcess(const std::string &targetName, unsigned scale, Orvane::Region *in,
                                 Orvane::Region *out, const std::string &output, Orvane::ThreadGraph graph) = 0;
    virtual Orvane::Dictionary outputParameters(const std::string &targetName, unsigned scale) = 0;
    // True when the agent's calibration module changed to the given one.
    virtual bool setProfile(Orvane::CalibrationModule *module) = 0;
    virtual bool hasProfile(Orvane::CalibrationModule *module) = 0;
};
