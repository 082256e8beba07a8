#pragma once
// The main program's application object: the base application with the
// product's process engine, main window, options and refusals.
#include <BaseApplication.h>

#include <memory>

class CPlaceholderProcessEngine;

class CApplication : public CBaseApplication
{
    Q_OBJECT
public:
    CApplication(int &argc, char **argv);
    ~CApplication() override;

    IProcessEngine *processEngine() override;
    CPlaceholderProcessEngine *placeholderProcessEngine();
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

    std::unique_ptr<CPlaceholderProcessEngine> m_processEngine;
    int m_singleLaunchCount = 0;
    bool m_forceCrashActions = false;
};
