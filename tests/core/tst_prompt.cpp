#include "core/prompt.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <iostream>

Q_DECLARE_METATYPE(Prompt::Kind)

class TestPrompt : public QObject
{
    Q_OBJECT

private:
    // Standard input now reads the bytes.
    static void feedStdin(const QTemporaryDir &dir, const QByteArray &input)
    {
        const QString path = dir.filePath(QStringLiteral("stdin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(input);
        file.close();
        QVERIFY(std::freopen(QFile::encodeName(path).constData(), "r", stdin));
        std::cin.clear();
    }

private slots:
    void cleanup() { Prompt::setHandler(Prompt::Handler()); }

    void consoleAnswers_data()
    {
        QTest::addColumn<Prompt::Kind>("kind");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");

        QTest::newRow("typed text") << Prompt::Text << "58" << QByteArray("61\n") << true << "61";
        QTest::newRow("empty line takes the proposal") << Prompt::Text << "58" << QByteArray("\n") << true << "58";
        QTest::newRow("end of input cancels") << Prompt::Text << "58" << QByteArray() << false << "58";
        QTest::newRow("carriage return dropped") << Prompt::Text << "" << QByteArray("pos\r\n") << true << "pos";
        QTest::newRow("utf-8 text") << Prompt::Text << "" << QByteArray("Nikšić\n") << true << "Nikšić";
        QTest::newRow("secret") << Prompt::Secret << "" << QByteArray("tajna\n") << true << "tajna";
        QTest::newRow("secret, end of input") << Prompt::Secret << "" << QByteArray() << false << "";
        QTest::newRow("confirm yes") << Prompt::Confirm << "" << QByteArray("Da\n") << true << "";
        QTest::newRow("confirm no") << Prompt::Confirm << "" << QByteArray("n\n") << false << "";
        QTest::newRow("confirm, end of input") << Prompt::Confirm << "" << QByteArray() << false << "";
        QTest::newRow("message reads nothing") << Prompt::Message << "" << QByteArray() << true << "";
        QTest::newRow("save file") << Prompt::SaveFile << "/tmp" << QByteArray("/tmp/zurnal.txt\n") << true
                                   << "/tmp/zurnal.txt";
        QTest::newRow("save file, empty line names none")
            << Prompt::SaveFile << "/tmp" << QByteArray("  \n") << false << "";
        QTest::newRow("save file, end of input") << Prompt::SaveFile << "/tmp" << QByteArray() << false << "";
        QTest::newRow("open file") << Prompt::OpenFile << "." << QByteArray("./logo.bmp\n") << true << "./logo.bmp";
        QTest::newRow("open file, empty line names none") << Prompt::OpenFile << "." << QByteArray("\n") << false << "";
        QTest::newRow("open file, end of input") << Prompt::OpenFile << "." << QByteArray() << false << "";
    }

    void consoleChoice_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("choice");
        QTest::newRow("first") << QByteArray("1\n") << 0;
        QTest::newRow("last") << QByteArray(" 3 \n") << 2;
        QTest::newRow("past the list") << QByteArray("4\n") << -1;
        QTest::newRow("zero") << QByteArray("0\n") << -1;
        QTest::newRow("not a number") << QByteArray("Štampaj\n") << -1;
        QTest::newRow("end of input") << QByteArray() << -1;
    }
    void consoleChoice()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, choice);
        QTemporaryDir dir;
        feedStdin(dir, input);
        Prompt::Question question;
        question.kind = Prompt::Choice;
        question.label = QStringLiteral("Izvjestaj?");
        question.choices = QStringList { "Odustani", "Samo pročitaj", "Štampaj" };
        const Prompt::Answer answer = Prompt::ask(question);
        QCOMPARE(answer.choice, choice);
        QCOMPARE(answer.accepted, choice >= 0);
    }

    void askOnGuiThreadAnswersOnTheApplicationThread()
    {
        QList<QThread *> threads;
        Prompt::setHandler([&](const Prompt::Question &) {
            threads.append(QThread::currentThread());
            return Prompt::Answer { true, QString(), 1 };
        });
        Prompt::Question question;
        question.kind = Prompt::Choice;
        QCOMPARE(Prompt::askOnGuiThread(question).choice, 1);
        int fromWorker = -1;
        QThread *worker = QThread::create([&]() { fromWorker = Prompt::askOnGuiThread(question).choice; });
        worker->start();
        // This thread answers while the worker waits.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 60000);
        delete worker;
        QCOMPARE(fromWorker, 1);
        QCOMPARE(threads, (QList<QThread *> { QThread::currentThread(), QThread::currentThread() }));
    }
    void consoleAnswers()
    {
        QFETCH(Prompt::Kind, kind);
        QFETCH(QString, proposed);
        QFETCH(QByteArray, input);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        QTemporaryDir dir;
        feedStdin(dir, input);
        QVERIFY(!Prompt::hasDialogs());
        Prompt::Question question;
        question.kind = kind;
        question.title = QStringLiteral("Naslov");
        question.label = QStringLiteral("Pitanje");
        question.value = proposed;
        const Prompt::Answer answer = Prompt::ask(question);
        QCOMPARE(answer.accepted, accepted);
        QCOMPARE(answer.text, text);
    }

    void consoleReadsOneLinePerQuestion()
    {
        QTemporaryDir dir;
        feedStdin(dir, "prvi\ndrugi\n");
        QCOMPARE(Prompt::text(QString(), QStringLiteral("a")).text, QStringLiteral("prvi"));
        QCOMPARE(Prompt::secret(QString(), QStringLiteral("b")).text, QStringLiteral("drugi"));
        QVERIFY(!Prompt::text(QString(), QStringLiteral("c")).accepted);
    }

    void handlerReplacesTheDefaultOnEveryThread()
    {
        QList<Prompt::Question> asked;
        Prompt::setHandler([&](const Prompt::Question &question) {
            asked.append(question);
            return Prompt::Answer { true, QStringLiteral("odgovor") };
        });
        QCOMPARE(Prompt::text(QStringLiteral("T"), QStringLiteral("L"), QStringLiteral("V")).text,
                 QStringLiteral("odgovor"));
        QVERIFY(Prompt::confirm(QStringLiteral("T"), QStringLiteral("Sigurno?")));
        QString fromWorker;
        QThread *worker = QThread::create([&]() { fromWorker = Prompt::secret(QString(), QStringLiteral("S")).text; });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QCOMPARE(fromWorker, QStringLiteral("odgovor"));
        Prompt::message(QStringLiteral("T"), QStringLiteral("Poruka"), 10000);
        QCOMPARE(asked.size(), 4);
        QCOMPARE(asked.at(0).value, QStringLiteral("V"));
        QCOMPARE(asked.at(1).kind, Prompt::Confirm);
        QCOMPARE(asked.at(2).kind, Prompt::Secret);
        QCOMPARE(asked.at(3).kind, Prompt::Message);
        QCOMPARE(asked.at(3).timeout, 10000);
    }

    void saveFileGivesThePathOrNothing()
    {
        QList<Prompt::Question> asked;
        bool accept = true;
        Prompt::setHandler([&](const Prompt::Question &question) {
            asked.append(question);
            return Prompt::Answer { accept, QStringLiteral("/tmp/zurnal.txt") };
        });
        QCOMPARE(Prompt::saveFile(QStringLiteral("Sacuvaj"), QString(), QStringLiteral("*.txt")),
                 QStringLiteral("/tmp/zurnal.txt"));
        accept = false;
        QCOMPARE(Prompt::saveFile(QStringLiteral("Sacuvaj"), QString(), QStringLiteral("*.txt")), QString());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).kind, Prompt::SaveFile);
        QCOMPARE(asked.at(0).title, QStringLiteral("Sacuvaj"));
        QCOMPARE(asked.at(0).filter, QStringLiteral("*.txt"));
        QVERIFY(asked.at(0).value.isEmpty());
    }

    void questionTravelsAsAMap()
    {
        Prompt::Question question;
        question.kind = Prompt::Secret;
        question.title = QStringLiteral("T");
        question.label = QStringLiteral("L");
        question.value = QStringLiteral("V");
        question.okText = QStringLiteral("potvrdi");
        question.cancelText = QStringLiteral("odustani");
        question.timeout = 5;
        question.filter = QStringLiteral("*.txt");
        question.okIcon = QStringLiteral(":/RES/Apply.png");
        question.cancelIcon = QStringLiteral(":/RES/Cancel.png");
        question.choices = QStringList { "a", "b" };
        question.informativeText = QStringLiteral("Detalji");
        const QVariantMap map = Prompt::toMap(question);
        QCOMPARE(map.value("informativeText").toString(), QStringLiteral("Detalji"));
        QCOMPARE(map.value("okIcon").toString(), question.okIcon);
        QCOMPARE(map.value("cancelIcon").toString(), question.cancelIcon);
        QCOMPARE(map.value("choices").toStringList(), question.choices);
        QCOMPARE(map.value("kind").toInt(), int(Prompt::Secret));
        QCOMPARE(map.value("okText").toString(), QStringLiteral("potvrdi"));
        QCOMPARE(map.value("cancelText").toString(), QStringLiteral("odustani"));
        QCOMPARE(map.value("timeout").toInt(), 5);
        QCOMPARE(map.value("filter").toString(), QStringLiteral("*.txt"));
        const Prompt::Answer answer = Prompt::answerFromMap({ { "accepted", true }, { "text", "x" } });
        QVERIFY(answer.accepted);
        QCOMPARE(answer.text, QStringLiteral("x"));
        QVERIFY(!Prompt::answerFromMap(QVariantMap()).accepted);
        QCOMPARE(Prompt::answerFromMap(QVariantMap()).choice, -1);
        QCOMPARE(Prompt::answerFromMap({ { "choice", 2 } }).choice, 2);
    }
};

QTEST_GUILESS_MAIN(TestPrompt)
#include "tst_prompt.moc"
