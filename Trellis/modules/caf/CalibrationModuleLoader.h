#pragma once
// Loads one module file of the module folder for one image and reports the
// module, or null, through `loaded` before load() returns. The receiver owns
// the module it gets. GUI thread only.

#include "OrvaneImageWrapper.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace Orvane {
class CalibrationModule;
}

class CalibrationModuleLoader : public QObject
{
    Q_OBJECT
public:
    CalibrationModuleLoader();
    ~CalibrationModuleLoader() override;

    // Keeps a strong handle of the image until the next load or reset.
    void load(const COrvaneImageWrapperPtr &image, const QString &moduleId);
    void reset();

    bool holdsImage() const;
    QString moduleId() const;

signals:
    void loaded(Orvane::CalibrationModule *module);

protected slots:
    virtual void process();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
