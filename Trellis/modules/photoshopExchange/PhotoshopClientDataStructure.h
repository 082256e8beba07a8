#pragma once

// The main program's side of the Photoshop exchange record.

#include "PhotoshopDataStructure.h"

namespace ORVANE_NAMESPACE {

class PhotoshopClientDataStructure : public PhotoshopDataStructure
{
public:
    PhotoshopClientDataStructure();
    // Removes no file: the connector reads and removes what we wrote.
    ~PhotoshopClientDataStructure() override;

    // The picture file, then the settings file, then the private folder the
    // connector made for them once it is empty.
    void removeFiles();
    // Whether removeFiles gave the exchange up: nothing is to be written back.
    bool filesRemoved() const { return m_filesRemoved; }
    // Whether the connector that started us still runs: "serverPID" as a
    // non-zero int64 or uint64 naming a live process (a refused signal counts
    // as alive; one that has ended and is not yet collected is gone). A value
    // that is no valid process id counts as gone.
    bool serverSideIsActive() const;

private:
    bool m_filesRemoved = false;
};

} // namespace ORVANE_NAMESPACE
