#pragma once
// Asks for the camera's original file of an image that lost its EXIF data;
// that file's EXIF record then stands in for the image's own. The original
// is only read. Public slots let test scripts drive it.

#include "BaseDialog.h"
#include "OrvaneImageWrapper.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QHBoxLayout;
namespace ORVANE_NAMESPACE {
class CIconViewer;
}

class CFileSelectionForExifDialog : public ORVANE_NAMESPACE::CBaseDialog
{
    Q_OBJECT
public:
    CFileSelectionForExifDialog(QWidget *parent, const COrvaneImageWrapperPtr &image);
    ~CFileSelectionForExifDialog() override;

    static const int kHeight = 180;
    static const int kHeightWithExplanation = 315;

public slots:
    void clickOnShowExplanatoryCheckBox();
    bool isExplanatoryTextVisible() const;
    void openFile(const QString &fileName);
    void clickOnCancel();
    bool isFileLoadedSuccessfully() const { return m_fileLoaded; }
    bool isDialogVisible() const { return isVisible(); }

private slots:
    void onLoadExifData();
    void onShowExplanatoryCheckBox(bool show);

private:
    void setupForm();

    QWidget *m_roundedFrame = nullptr;
    ORVANE_NAMESPACE::CIconViewer *m_icon = nullptr;
    QLabel *m_mainText = nullptr;
    QCheckBox *m_showExplanatory = nullptr;
    QWidget *m_explanation = nullptr;
    QLabel *m_explanatoryText = nullptr;
    QHBoxLayout *m_bottomLayout = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_cancel = nullptr;

    COrvaneImageWrapperPtr m_image;
    QString m_presetFileName;
    bool m_fileLoaded = false;
};
