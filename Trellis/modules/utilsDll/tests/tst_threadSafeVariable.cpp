/*
 * Exercises a wrapper that guards one value for use by several threads. Reading hands out a copy,
 * assignment replaces the value, and write runs a function on the value in place. The threaded
 * tests start workers on shared variables, wait for them with a time limit and only then check the
 * result.
 */
#include "ThreadSafeVariable.h"

#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

class TestThreadSafeVariable : public QObject
{
    Q_OBJECT
private slots:
    void readsCopyAndWritesReplace()
    {
        ThreadSafeVariable<QString> text(QStringLiteral("a"));
        const QString copy = text;
        text = QStringLiteral("b");
        QCOMPARE(copy, QStringLiteral("a"));
        QCOMPARE(text.value(), QStringLiteral("b"));
        ThreadSafeVariable<QString> other;
        other = text;
        QCOMPARE(QString(other), QStringLiteral("b"));
        // Recursive: a write inside a write of the same thread does not block.
        text.write([&text](QString &value) {
            value += QStringLiteral("c");
            text.write([](QString &inner) { inner += QStringLiteral("d"); });
        });
        QCOMPARE(text.value(), QStringLiteral("bcd"));
    }

    void concurrentChangesInPlaceLoseNothing()
    {
        constexpr int threads = 4;
        constexpr int increments = 10000;
        ThreadSafeVariable<int> counter(0);
        std::vector<std::unique_ptr<QThread>> workers;
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back(QThread::create([&counter] {
                // Reading, adding and assigning as separate steps could lose increments between
                // threads; one write call covers all three. Four threads of 10000 must give
                // exactly 40000.
                for (int n = 0; n < increments; ++n)
                    counter.write([](int &value) { ++value; });
            }));
            workers.back()->start();
        }
        for (auto &worker : workers)
            QVERIFY(worker->wait(30000));
        QCOMPARE(int(counter), threads * increments);
    }

    void oppositeAssignmentsDoNotDeadlock()
    {
        constexpr int rounds = 20000;
        ThreadSafeVariable<int> a(1);
        ThreadSafeVariable<int> b(2);
        // The two threads assign in opposite directions, so holding one lock while waiting for the
        // other could block both for good.
        std::unique_ptr<QThread> first(QThread::create([&] {
            for (int n = 0; n < rounds; ++n)
                a = b;
        }));
        std::unique_ptr<QThread> second(QThread::create([&] {
            for (int n = 0; n < rounds; ++n)
                b = a;
        }));
        first->start();
        second->start();
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));
        // Timing decides the winner, but each assignment only copies one of the two starting
        // values.
        QVERIFY(int(a) == 1 || int(a) == 2);
    }
};

QTEST_GUILESS_MAIN(TestThreadSafeVariable)
#include "tst_threadSafeVariable.moc"
