#pragma once

class QFileInfo;

// What the scanner hands accepted files to. Called from several scanner
// threads at once; nothing is deleted through it.
class IFileItemReceiverInterface
{
public:
    virtual bool receiveFileItem(const QFileInfo &file) = 0;

protected:
    ~IFileItemReceiverInterface() = default;
};
