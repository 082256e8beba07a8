#pragma once
// The process engine as far as the application shell needs it before the
// real engine exists: it records which image the window asked to open.
#include <IProcessEngine.h>

class CPlaceholderProcessEngine : public IProcessEngine
{
public:
    QString openedImagePath() const override { return m_openedImagePath; }
    bool hasOpenedImage() const override { return !m_openedImagePath.isEmpty(); }
    // Nothing can change the image yet.
    bool isInInitialState() const override { return true; }
    bool hasUnsavedCorrections() const override { return false; }

    void setOpenedImagePath(const QString &path) { m_openedImagePath = path; }

private:
    QString m_openedImagePath;
};
