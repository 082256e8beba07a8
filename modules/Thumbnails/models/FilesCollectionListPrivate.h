#pragma once

#include "FileItemsWideList.h"

class CFileItemAttributesProvider;

class CFilesCollectionListPrivate
{
public:
    CFilesCollectionListPrivate(CFilesCollectionList *owner, CFileItemAttributesProvider *provider);
    ~CFilesCollectionListPrivate();

    // Compacts both indexes after a scan or a clear.
    void squeezeIndexes();

    CFileItemAttributesProvider *m_pAttributesProvider;
    CFileItemsWideList m_items;
};
