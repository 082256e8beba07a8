#pragma once
// Short predefined widget animations (250 ms, linear): sliding a widget open
// or shut by its height or width, resizing it, fading it through its
// "opacity" property. At most one animation per widget; a new request
// replaces the running one. GUI thread only.

#include <Singleton.h>

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtCore/QVariantAnimation>

class QWidget;

class CAnimationManager : public QObject, public Singleton<CAnimationManager>
{
    Q_OBJECT
public:
    enum AnimationType {
        ExpandHeight = 0,
        ExpandHeightPlain,
        CollapseHeight,
        CollapseHeightPlain,
        ResizeHeight,
        ResizeHeightPlain,
        ExpandWidth,
        ExpandWidthPlain,
        CollapseWidth,
        CollapseWidthPlain,
        ResizeWidth,
        ResizeWidthPlain,
        FadeIn,
        FadeInPlain,
        FadeOut,
        FadeOutPlain
    };
    Q_ENUM(AnimationType)

    // Public for Singleton<CAnimationManager> and for tests; the program uses instance().
    CAnimationManager();
    ~CAnimationManager() override;

    void animate(QWidget *widget, AnimationType type, const QVariant &value = QVariant());
    bool isAnimationRunning(QWidget *widget) const;

signals:
    void animationFinished(QWidget *pFor);

private slots:
    void cleanupWidgetData(QObject *pObj, bool bDestroyAnimationObject = true);
    void onAnimationFinished();

private:
    // Keyed by address; an entry goes when its widget is destroyed.
    QMap<QObject *, QPointer<QVariantAnimation>> m_animations;
};
