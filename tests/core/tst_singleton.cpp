#include "core/serviceowner.h"
#include "core/singleton.h"

#include <QAtomicInt>
#include <QObject>
#include <QTest>
#include <QThread>

#include <vector>

namespace {

QAtomicInt s_made;
QAtomicInt s_finished;

// A process-wide service made the way the program's are: a private constructor, a finishing step that asks for
// the instance again. No QObject, so that the threads that make it may end before it goes.
class Solo
{
public:
    static Solo *instance()
    {
        return ownedSingleton(
            one, ServiceOwner::Lasting, [] { return new Solo(); },
            [](Solo *made) {
                s_finished.ref();
                made->m_again = instance();
            });
    }
    ~Solo() { s_made.deref(); }

    Solo *m_again = nullptr;

private:
    Solo() { s_made.ref(); }

    static Solo *one;
};

Solo *Solo::one = nullptr;

} // namespace

class TestSingleton : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        s_made = 0;
        s_finished = 0;
    }

    // The owner deletes the instance and clears its pointer: the next call makes a fresh one, never the one gone.
    void ownerDeletesItAndTheNextCallMakesAFreshOne()
    {
        {
            ServiceOwner owner;
            Solo *first = Solo::instance();
            QCOMPARE(Solo::instance(), first);
            QCOMPARE(first->m_again, first);
            QCOMPARE(s_made.loadAcquire(), 1);
        }
        QCOMPARE(s_made.loadAcquire(), 0);
        ServiceOwner owner;
        Solo *fresh = Solo::instance();
        QCOMPARE(fresh->m_again, fresh);
        QCOMPARE(s_made.loadAcquire(), 1);
        QCOMPARE(s_finished.loadAcquire(), 2);
    }

    // Callers on several threads at once get the one instance, finished before any of them sees it.
    void threadsAtOnceGetOneFinishedInstance()
    {
        ServiceOwner owner;
        std::vector<QThread *> threads;
        std::vector<Solo *> seen(4, nullptr);
        std::vector<Solo *> again(4, nullptr);
        for (int i = 0; i < 4; ++i) {
            threads.push_back(QThread::create([i, &seen, &again] {
                seen[i] = Solo::instance();
                again[i] = seen[i]->m_again;
            }));
        }
        for (QThread *thread : threads)
            thread->start();
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(seen[i], seen[0]);
            QCOMPARE(again[i], seen[0]);
        }
        QCOMPARE(s_made.loadAcquire(), 1);
        QCOMPARE(s_finished.loadAcquire(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSingleton)
#include "tst_singleton.moc"
