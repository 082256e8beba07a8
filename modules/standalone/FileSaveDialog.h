#pragma once
// The small modal dialog shown before the corrected image is written: the
// JPEG quality on page 0, the TIFF depth and compression on page 1, Ok and
// Cancel. It only shows and returns values; the window's save picks the
// page, fills in the stored values and reads the result. GUI thread only.
#include <BaseDialog.h>

class CIntegerBubbleCESlider;
class CStyledComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

// In the global namespace: the style sheets select it by its plain class name.
class CFileSaveDialog : public ORVANE_NAMESPACE::CBaseDialog
{
    Q_OBJECT
public:
    enum Page { JpegPage = 0, TiffPage = 1 };
    // The TIFF entries, in list order; the 16-bit entry is the last and the
    // only one a caller removes.
    enum TiffChoice { TiffCompressed8Bits = 0, Tiff8Bits = 1, Tiff16Bits = 2 };

    explicit CFileSaveDialog(QWidget *parent = nullptr);
    ~CFileSaveDialog() override;

    // On the TIFF page the number of TIFF entries (3, or 2 without the
    // 16-bit one); on any other page -1. Reached by test scripts.
    Q_INVOKABLE int tiffOptionsAmount() const;

    // The flags a TIFF entry stands for; both false for an unknown index.
    static bool tiffCompressFor(int choice);
    static bool tiffConvertFor(int choice);

    QStackedWidget *saveDlgStackedWidget() const { return m_stack; }
    CIntegerBubbleCESlider *jpegSlider() const { return m_jpegSlider; }
    CStyledComboBox *tiffComboBox() const { return m_tiffComboBox; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    void retranslateUi();

    QWidget *m_background = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_jpegLabel = nullptr;
    CIntegerBubbleCESlider *m_jpegSlider = nullptr;
    QLabel *m_tiffLabel = nullptr;
    CStyledComboBox *m_tiffComboBox = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_okButton = nullptr;
};
