#pragma once
// The main program's application object: the base application with the
// product's process engine, correction-module host, main window, options and
// refusals, and the application's state as the undo machinery captures it.
#include <BaseApplication.h>

#include <memory>

class CCorrectionModuleHost;
class CProcessEngine;

class CApplication : public CBaseApplication
{
    Q_OBJECT
public:
    CApplication(int &argc, char **argv);
    ~CApplication() override;

    // Created on first use; null while the correction engine has not started.
    IProcessEngine *processEngine() override;
    // Created on first use, a Qt child of the application; never null.
    CCorrectionModuleHost *correctionModuleHost();
    // The state of every object registered with the undo controller.
    QByteArray saveApplicationState() override;
    void restoreApplicationState(const QByteArray &state) override;

    Q_INVOKABLE int singleLaunchCountBeforeStatisticWillUpdate() const { return m_singleLaunchCount; }
    bool forceCrashActions() const { return m_forceCrashActions; }

signals:
    void appStateWasRestored();

protected:
    AppInitCode processMultipleImages() override;
    AppInitCode processBatchWithPreset() override;
    AppInitCode processBatchWithoutPreset() override;
    CBaseMainWindow *createMainWindow() override;
    void processCommandLineParameters(const QHash<QString, QString> &options) override;
    QObject *createStatisticHandler() override;

private:
    AppInitCode refuseSeveralImages();

    std::unique_ptr<CProcessEngine> m_processEngine;
    CCorrectionModuleHost *m_correctionModuleHost = nullptr;
    int m_singleLaunchCount = 0;
    bool m_forceCrashActions = false;
};
