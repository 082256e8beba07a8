// The test programs' precompiled header: the project's, all of Qt Core (which
// Qt Test's module header pulls in) and the parts of Qt Test that do not
// depend on the modules a test links (qtest.h does, so each file still reads
// that one).
#pragma once
#include "qt_pch.h"
#include <QtCore/QtCore>
#include <QtTest/qbenchmark.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtestcase.h>
#include <QtTest/qtestdata.h>
#include <QtTest/qtesteventloop.h>
#include <QtTest/qtestsystem.h>
