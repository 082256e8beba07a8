#pragma once

// A running engine and a small uniform grey image for tests that render or
// build agents. start() in initTestCase, stop() in cleanupTestCase.

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <cstring>
#include <memory>

class CEngineTestImage
{
public:
    // Whether the engine runs and the image exists.
    bool start(int width = 64, int height = 48)
    {
        if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()))
            return false;
        m_pixels.reset(new Orvane::PixelData(Orvane::kSampleTypeUInt8, Orvane::kSampleLayoutRGB, width, height));
        if (!m_pixels->IsOK())
            return false;
        std::memset(m_pixels->Buffer(), 0x80, m_pixels->GetBytesPerRow() * height);
        m_image = Orvane::CreateImageFromPixelData(*m_pixels);
        return m_image != nullptr;
    }
    void stop()
    {
        if (m_image)
            m_image->Release();
        m_image = nullptr;
        Orvane::Engine::Finalize();
    }
    Orvane::Image *image() const { return m_image; }

private:
    std::unique_ptr<Orvane::PixelData> m_pixels;
    Orvane::Image *m_image = nullptr;
};
