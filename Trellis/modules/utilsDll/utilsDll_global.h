/*
 * Makes UTILSDLL_EXPORT export symbols inside the library's build and import them elsewhere.
 */
#pragma once

#include <QtCore/QtGlobal>

#if defined(UTILSDLL_LIBRARY)
#define UTILSDLL_EXPORT Q_DECL_EXPORT
#else
#define UTILSDLL_EXPORT Q_DECL_IMPORT
#endif
