#pragma once

// Validators of the slider's inline value editor. They refuse texts the Qt
// validators let through: "00" or "-0" for zero, decimal separators in an
// integer, and (for doubles) numbers beyond the bounds that no further
// typing can bring back, which Qt only calls Intermediate.

#include <QtGui/QValidator>

class CIntValidator : public QIntValidator
{
    Q_OBJECT
public:
    CIntValidator(int bottom, int top, QObject *parent) : QIntValidator(bottom, top, parent) {}
    State validate(QString &input, int &pos) const override;
};

class CDoubleValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    CDoubleValidator(double bottom, double top, int decimals, QObject *parent)
        : QDoubleValidator(bottom, top, decimals, parent)
    {
    }
    State validate(QString &input, int &pos) const override;

private:
    // Whether more typing can still bring an out-of-range text into the range
    // ("5" on the way to "50" on 10..100).
    bool canGrowIntoRange(const QString &input, double number) const;
};
