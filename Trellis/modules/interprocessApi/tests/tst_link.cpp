#include <QtTest/QtTest>

class TestLink : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
