/*
 * Drives CardReader without hardware: codes go in through checkCode(), time moves only when at()
 * sets the Clock, and updateList() is called where a reading round would end. Events turns the
 * reader's signals into lines, so one comparison covers their order, their content and the absence
 * of others. Tests that check codes first open a database, because known cards come from its rows
 * and new ones are stored there. The Clock and the model instances outlive a single test, so
 * init() sets the time back and cleanup() closes the database around each data row.
 */
#include "catalogue/subjectmodel.h"
#include "core/clock.h"
#include "core/serviceowner.h"
#include "database/subject.h"
#include "documents/cardmodel.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "registry/objectmodel.h"
#include "rfid/cardreader.h"
#include "testdatabase.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Time zero of the tests. Validity dates and expected stamps are measured from here: card "E1"
// expired on 1 February, a month before it.
const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));

// Every detection signal of a reader as a line, in the order emitted.
class Events
{
public:
    // The lambdas capture this and the connections have no context object, so they last as long as
    // the reader does. A reader must not emit once its Events is gone.
    explicit Events(CardReader *reader)
    {
        QObject::connect(reader, &CardReader::codeDetected, [this](QString code) { add("codeDetected " + code); });
        QObject::connect(reader, &CardReader::cardIn, [this](Card *card) { add(cardLine("cardIn", card)); });
        QObject::connect(reader, &CardReader::cardOut, [this](Card *card) { add(cardLine("cardOut", card)); });
        QObject::connect(reader, &CardReader::subjectIn,
                         [this](Subject *subject) { add("subjectIn " + subject->name()); });
        QObject::connect(reader, &CardReader::subjectOut,
                         [this](Subject *subject) { add("subjectOut " + subject->name()); });
        QObject::connect(reader, &CardReader::inRangeChanged,
                         [this](int count) { add("inRangeChanged " + QString::number(count)); });
    }

    // The lines since the last call.
    QStringList take()
    {
        const QStringList taken = m_lines;
        m_lines.clear();
        return taken;
    }
    // The card of each cardIn and cardOut, in order and with repeats, for comparing the object
    // itself and not just its code. The pointers are not owned, and take() leaves the list alone,
    // so a test that needs a fresh start clears it.
    QList<Card *> cards;

private:
    QString cardLine(const char *signal, Card *card)
    {
        cards.append(card);
        // The card is read while the signal is delivered: a card the reader holds must be alive.
        return QString::fromLatin1(signal) + QLatin1Char(' ') + card->code();
    }
    void add(const QString &line) { m_lines.append(line); }
    QStringList m_lines;
};

void at(qint64 ms)
{
    // The offset counts from start, not from the previous call: at(6000) followed by at(7000)
    // moves the clock on by one second, to 10:00:07.
    Clock::setNow(start.addMSecs(ms));
}

} // namespace

// Card detection: unknown codes become cards, arrivals and departures are announced once by their times, and
// readers hold off each other's cards.
class TestCardReader : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;

    // A fresh database of the row's driver with the owner "Marko" (2), his active card "A1", his expired card
    // "E1" and an ownerless card "F1", all of type mifare; null when the row is skipped.
    bool openDatabase(const QString &driver)
    {
        // False makes the caller return at once, which is how a row for an unavailable driver ends
        // without running its checks.
        if (!m_database.open(driver))
            return false;
        // The subject goes in first because cards 1 and 2 refer to it. The && chain stops at the
        // first statement that fails. The pin 4321 is chosen to be searchable: later tests look
        // for it in the captured log.
        const bool filled = TestDatabase::exec(QStringLiteral("INSERT INTO subject (id, name) VALUES (2, 'Marko')"))
            && TestDatabase::exec(QStringLiteral(
                "INSERT INTO card (id, subject_id, code, type, name, pin, valid_until) VALUES "
                "(1, 2, 'A1', 'mifare', 'Markova', '4321', NULL), "
                "(2, 2, 'E1', 'mifare', 'Istekla', '4321', '2026-02-01T00:00:00'), "
                "(3, NULL, 'F1', 'mifare', 'Slobodna', NULL, NULL)"));
        // qFail() marks the test as failed but does not leave the function, so the false returned
        // below is still needed to stop the caller.
        if (!filled)
            QTest::qFail("the cards were not stored", __FILE__, __LINE__);
        return filled;
    }

    // The type has to be set because a CardReader starts as "barcode" while the stored cards are
    // "mifare", and cards are looked up by code and type together. The name appears in the log
    // lines the tests search for. The unique_ptr lets a test destroy its reader midway.
    static std::unique_ptr<CardReader> reader(const QString &name, const QString &type = QStringLiteral("mifare"))
    {
        auto made = std::make_unique<CardReader>();
        made->setObjectName(name);
        made->setType(type);
        return made;
    }

    // Counts rows in the table itself, independently of what CardModel holds in memory. The
    // condition is pasted in as SQL, so "1 = 1" counts the whole table.
    static int storedCards(const QString &condition)
    {
        return TestDatabase::value(QStringLiteral("SELECT COUNT(*) FROM card WHERE ") + condition).toInt();
    }

private slots:
    // With debug lines enabled, the searches for the pin cover them as well as the warnings and
    // errors.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }

    // Runs before each data row, so a row that moved the clock 40 days ahead does not affect the
    // next one.
    void init() { at(0); }

    // Runs after failed and early-returning tests too, so the next row can open its own database.
    void cleanup() { m_database.close(); }

    // Defaults, change-only notifications, and values as a configuration text gives them.
    void properties_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QVariant>("configured");
        QTest::addColumn<QVariant>("expected");
        // The configured value is text, as "7" here, and must come back in the property's own
        // type. It differs from the initial value so that exactly one notification is due.
        QTest::newRow("address") << QByteArray("address") << QVariant(uchar(0)) << QVariant("7") << QVariant(uchar(7));
        QTest::newRow("type") << QByteArray("type") << QVariant("barcode") << QVariant("uhf") << QVariant("uhf");
        QTest::newRow("retention") << QByteArray("retention") << QVariant(30000) << QVariant("1000") << QVariant(1000);
        QTest::newRow("repeat") << QByteArray("repeat") << QVariant(5000) << QVariant("0") << QVariant(0);
    }
    void properties()
    {
        QFETCH(QByteArray, name);
        QFETCH(QVariant, initial);
        QFETCH(QVariant, configured);
        QFETCH(QVariant, expected);
        CardReader reader;
        // Going through the meta-object lets one body serve each property. The notify signal is
        // checked first because the spy below is built on it.
        const QMetaProperty property
            = reader.metaObject()->property(reader.metaObject()->indexOfProperty(name.constData()));
        QVERIFY(property.hasNotifySignal());
        QSignalSpy changed(&reader, property.notifySignal());
        QCOMPARE(reader.property(name.constData()), initial);
        QVERIFY(reader.setProperty(name.constData(), initial));
        QCOMPARE(changed.count(), 0);
        QVERIFY(reader.setProperty(name.constData(), configured));
        QCOMPARE(reader.property(name.constData()), expected);
        QCOMPARE(changed.count(), 1);
        // Writing the same text again must be recognised as no change after conversion: the spy
        // stays at 1.
        QVERIFY(reader.setProperty(name.constData(), configured));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reader.inRange(), 0);
    }

    // An unknown code becomes one stored card named "NEPOZNATO", valid from now for 50 years, announced as it
    // arrives but nobody's.
    void unknownCode_data() { TestDatabase::driverRows(); }
    void unknownCode()
    {
        QFETCH(QString, driver);
        if (!openDatabase(driver))
            return;
        const auto ulaz = reader(QStringLiteral("ulaz"));
        Events events(ulaz.get());
        LogCapture log;
        ulaz->checkCode(QStringLiteral("B7C8"));
        // The count changes before the card is announced, so a cardIn handler already sees the new
        // inRange(). There is no subjectIn line because the new card has no owner.
        QCOMPARE(events.take(), QStringList({ "codeDetected B7C8", "inRangeChanged 1", "cardIn B7C8" }));
        QCOMPARE(storedCards(QStringLiteral("code = 'B7C8'")), 1);
        // Reads the row over the thread's connection instead of asking the model, so the check
        // covers what was really written.
        QSqlQuery row(Baza::instance()->threadConnection());
        QVERIFY(row.exec(QStringLiteral("SELECT name, type, valid_from, valid_until, subject_id FROM card "
                                        "WHERE code = 'B7C8'")));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("NEPOZNATO"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("mifare"));
        QCOMPARE(row.value(2).toDateTime(), start);
        QCOMPARE(row.value(3).toDateTime(), start.addYears(50));
        QVERIFY(row.value(4).isNull());
        QVERIFY(log.contains(QStringLiteral("\"ulaz\" Detektovana nova kartica \"B7C8\"")));
        Card *card = CardModel::instance()->findCard(QStringLiteral("B7C8"), QStringLiteral("mifare"));
        QVERIFY(card);
        // The announced pointer must be the very object the model holds, not a second Card with
        // the same code.
        QCOMPARE(events.cards, QList<Card *> { card });
        QVERIFY(card->id() > 0);
        QVERIFY(card->inField);
        QCOMPARE(ulaz->inRange(), 1);

        // Seen again later: the same card, its window starting again, nothing inserted.
        at(6000);
        ulaz->checkCode(QStringLiteral("B7C8"));
        // Six seconds is past the default repeat time of 5000 ms, so cardIn comes again. The count
        // line does not, because no sweep has taken the card out and it is still the one card in
        // range.
        QCOMPARE(events.take(), QStringList({ "codeDetected B7C8", "cardIn B7C8" }));
        QCOMPARE(storedCards(QStringLiteral("code = 'B7C8'")), 1);
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT valid_from FROM card WHERE code = 'B7C8'")).toDateTime(),
                 start.addSecs(6));
    }

    // The second sighting of a known card: within the repeat time only the code; later announced again, its
    // owner only while the card is valid.
    void seenAgain_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("later");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        const QStringList arrival { "codeDetected A1", "inRangeChanged 1", "cardIn A1", "subjectIn Marko" };
        const QStringList expired { "codeDetected E1", "inRangeChanged 1", "cardIn E1" };
        // Must be qint64: 40 days are 3 456 000 000 ms, more than a 32-bit int can hold.
        const qint64 day = 24 * 3600 * 1000;
        QTest::newRow("owned, after 4 s") << "A1" << qint64(4000) << arrival << QStringList { "codeDetected A1" };
        // The bound belongs to the quiet period: at exactly 5000 ms the card is still not
        // announced again.
        QTest::newRow("owned, at the repeat time")
            << "A1" << qint64(5000) << arrival << QStringList { "codeDetected A1" };
        QTest::newRow("owned, after 6 s")
            << "A1" << qint64(6000) << arrival << QStringList { "codeDetected A1", "cardIn A1", "subjectIn Marko" };
        // Even 40 days later there is no cardOut and no new count, although the retention time of
        // 30000 ms is long past. Checking a code does not expire a card; that is left to
        // updateList().
        QTest::newRow("owned, 40 days later")
            << "A1" << 40 * day << arrival << QStringList { "codeDetected A1", "cardIn A1", "subjectIn Marko" };
        QTest::newRow("expired, after 4 s") << "E1" << qint64(4000) << expired << QStringList { "codeDetected E1" };
        QTest::newRow("expired, after 6 s")
            << "E1" << qint64(6000) << expired << QStringList { "codeDetected E1", "cardIn E1" };
        QTest::newRow("expired, 40 days later")
            << "E1" << 40 * day << expired << QStringList { "codeDetected E1", "cardIn E1" };
        QTest::newRow("ownerless, after 6 s")
            << "F1" << qint64(6000) << QStringList { "codeDetected F1", "inRangeChanged 1", "cardIn F1" }
            << QStringList { "codeDetected F1", "cardIn F1" };
    }
    void seenAgain()
    {
        QFETCH(QString, code);
        QFETCH(qint64, later);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        const auto hex = reader(QStringLiteral("hex"));
        Events events(hex.get());
        LogCapture log;
        hex->checkCode(code);
        QCOMPARE(events.take(), first);
        // The inactive-card line must appear for "E1" and be absent for the other codes, so the
        // comparison works in both directions.
        QCOMPARE(log.contains(QStringLiteral("\"hex\" Kartica nije aktivna:  \"Istekla\"")),
                 code == QLatin1String("E1"));
        at(later);
        hex->checkCode(code);
        QCOMPARE(events.take(), second);
        QCOMPARE(hex->inRange(), 1);
        // Still the three rows of openDatabase(): sighting a known card, expired or not, must not
        // insert another.
        QCOMPARE(storedCards(QStringLiteral("1 = 1")), 3);
        // The pin is a secret: no line shows it.
        QVERIFY(!log.text().contains(QStringLiteral("4321")));
    }

    // A card accepted at an inhibitor is ignored until the inhibitor's retention time for it has passed.
    void inhibited_data()
    {
        QTest::addColumn<qint64>("later");
        QTest::addColumn<QStringList>("atB");
        // An ignored card still gives codeDetected, since that signal reports the raw code before
        // any decision. The one-line list also serves as the "ignored" flag in the test body.
        const QStringList ignored { "codeDetected A1" };
        const QStringList accepted { "codeDetected A1", "inRangeChanged 1", "cardIn A1", "subjectIn Marko" };
        QTest::newRow("1 s later") << qint64(1000) << ignored;
        QTest::newRow("at A's retention time") << qint64(30000) << ignored;
        // The default retention of 30000 ms is inclusive: the card read at 0 is held off up to and
        // including 30000 and accepted at 30001.
        QTest::newRow("1 ms past it") << qint64(30001) << accepted;
    }
    void inhibited()
    {
        QFETCH(qint64, later);
        QFETCH(QStringList, atB);
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        const auto a = reader(QStringLiteral("ulaz"));
        const auto b = reader(QStringLiteral("izlaz"));
        // The registration has to come before setInhibitor(), which looks the path up during the
        // call and logs an error when no reader is found there.
        ObjectModel::instance()->registerObject(QStringLiteral("/rfid-ulaz"), a.get());
        b->setInhibitor(QStringLiteral("/rfid-ulaz"));
        Events events(b.get());
        a->checkCode(QStringLiteral("A1"));
        at(later);
        // Capturing starts after the first reader's check, so only messages from the second
        // reader's decision are searched.
        LogCapture log;
        b->checkCode(QStringLiteral("A1"));
        QCOMPARE(events.take(), atB);
        QCOMPARE(log.contains(QStringLiteral("\"izlaz\" Card inhibited, allready on another reader ")),
                 atB.size() == 1);
        QCOMPARE(b->inRange(), atB.size() == 1 ? 0 : 1);
        // The inhibitor keeps its own card in the field.
        QCOMPARE(a->inRange(), 1);
    }

    void inhibitorMustBeAReader_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("nothing there") << "/rfid-nema";
        QTest::newRow("not a reader") << "/grupa";
    }
    // After the refused path the reader must work as if it had no inhibitor: the error is logged
    // during setInhibitor(), and the card is then accepted in full.
    void inhibitorMustBeAReader()
    {
        QFETCH(QString, path);
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        QObject group;
        ObjectModel::instance()->registerObject(QStringLiteral("/grupa"), &group);
        const auto b = reader(QStringLiteral("izlaz"));
        LogCapture log;
        b->setInhibitor(path);
        QVERIFY(log.contains(QStringLiteral("\"izlaz\" Inhibitor mora biti CardReader"), QtCriticalMsg));
        Events events(b.get());
        b->checkCode(QStringLiteral("A1"));
        QCOMPARE(events.take(), QStringList({ "codeDetected A1", "inRangeChanged 1", "cardIn A1", "subjectIn Marko" }));
    }

    // A reader deleted while it inhibits another no longer counts.
    void deletedInhibitor()
    {
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        auto a = reader(QStringLiteral("ulaz"));
        const auto b = reader(QStringLiteral("izlaz"));
        ObjectModel::instance()->registerObject(QStringLiteral("/rfid-ulaz"), a.get());
        b->setInhibitor(QStringLiteral("/rfid-ulaz"));
        a->checkCode(QStringLiteral("A1"));
        // The clock is still at 0, inside the 30000 ms for which a living reader would hold the
        // card off. Acceptance below therefore shows that the deleted reader is no longer
        // consulted.
        a.reset();
        Events events(b.get());
        b->checkCode(QStringLiteral("A1"));
        QCOMPARE(events.take(), QStringList({ "codeDetected A1", "inRangeChanged 1", "cardIn A1", "subjectIn Marko" }));
    }

    // The sweep after a round without the card: out once its retention time has passed, the count first.
    void sweep_data()
    {
        QTest::addColumn<int>("retention");
        QTest::addColumn<qint64>("later");
        QTest::addColumn<QStringList>("swept");
        const QStringList out { "inRangeChanged 0", "cardOut A1", "subjectOut Marko" };
        QTest::newRow("within the retention time") << 30000 << qint64(30000) << QStringList();
        QTest::newRow("past the retention time") << 30000 << qint64(30001) << out;
        // Retention 0 does not mean "keep forever": with the same strict comparison, 1 ms after
        // the sighting is already past it.
        QTest::newRow("retention 0, next round") << 0 << qint64(1) << out;
    }
    void sweep()
    {
        QFETCH(int, retention);
        QFETCH(qint64, later);
        QFETCH(QStringList, swept);
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        const auto uhf = reader(QStringLiteral("uhf"));
        uhf->setRetention(retention);
        Events events(uhf.get());
        uhf->checkCode(QStringLiteral("A1"));
        events.take();
        // Seen in this round: stays, whatever the time.
        at(later);
        // The first call closes the round in which the card was seen and so spares it even when
        // the time has passed. Only the second call, with no sighting in between, applies the
        // retention time.
        uhf->updateList();
        QCOMPARE(events.take(), QStringList());
        uhf->updateList();
        QCOMPARE(events.take(), swept);
        QCOMPARE(uhf->inRange(), swept.isEmpty() ? 1 : 0);
        Card *card = CardModel::instance()->findCard(QStringLiteral("A1"), QStringLiteral("mifare"));
        QCOMPARE(card->inField, swept.isEmpty());
        // A third sweep must stay silent in each row: a card that has left is not announced twice,
        // and one that was kept is still within its time.
        uhf->updateList();
        QCOMPARE(events.take(), QStringList());
    }

    // A retention time another reader's inhibition test took away had passed: the sweep takes the card out.
    void sweepAfterInhibitionTest()
    {
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        const auto a = reader(QStringLiteral("ulaz"));
        const auto b = reader(QStringLiteral("izlaz"));
        ObjectModel::instance()->registerObject(QStringLiteral("/rfid-ulaz"), a.get());
        b->setInhibitor(QStringLiteral("/rfid-ulaz"));
        a->checkCode(QStringLiteral("A1"));
        // Closes the first reader's round, so its next updateList() is the one that judges the
        // card by time.
        a->updateList();
        at(31000);
        // At 31000 the inhibitor's 30000 ms are over, so this reader accepts the card and, in
        // asking, touches the other's retention entry. That must not remove the card silently: the
        // sweep below still owes the count, cardOut and subjectOut.
        b->checkCode(QStringLiteral("A1"));
        QCOMPARE(b->inRange(), 1);
        Events events(a.get());
        a->updateList();
        QCOMPARE(events.take(), QStringList({ "inRangeChanged 0", "cardOut A1", "subjectOut Marko" }));
    }

    // Cards the model lets go of leave the reader: a dropped card is never announced nor read again, one the
    // server changed (or a model made again) takes the place of the old one, and the reader lets go of both when
    // it goes.
    void cardsTheModelDrops_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("again");
        QTest::addColumn<QStringList>("swept");
        // The old card leaves without a cardOut, so the count drops from 2 to 1, and the same code
        // then arrives as a new card, back to 2. That card is ownerless, which is why its
        // departure has no subjectOut.
        QTest::newRow("left out of the server's cards")
            << 0 << QStringList { "codeDetected A1", "inRangeChanged 1", "inRangeChanged 2", "cardIn A1" }
            << QStringList { "inRangeChanged 1", "cardOut F1", "inRangeChanged 0", "cardOut A1" };
        // The replacement takes over the place and the repeat window of the old card: seen again
        // after 1000 ms it gives only its code, with no change of count.
        QTest::newRow("changed by the server")
            << 1 << QStringList { "codeDetected A1" }
            << QStringList { "inRangeChanged 1", "cardOut F1", "inRangeChanged 0", "cardOut A1", "subjectOut Marko" };
        QTest::newRow("model made again")
            << 2 << QStringList { "codeDetected A1" }
            << QStringList { "inRangeChanged 1", "cardOut F1", "inRangeChanged 0", "cardOut A1", "subjectOut Marko" };
    }
    void cardsTheModelDrops()
    {
        QFETCH(int, change);
        QFETCH(QStringList, again);
        QFETCH(QStringList, swept);
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        auto uhf = reader(QStringLiteral("uhf"));
        Events events(uhf.get());
        LogCapture log;
        uhf->checkCode(QStringLiteral("A1"));
        uhf->checkCode(QStringLiteral("F1"));
        // Ends the round in which both cards were seen. F1 is not read again, so from here on it
        // counts as absent.
        uhf->updateList();
        events.take();
        const QJsonObject free { { "id", 3 }, { "code", "F1" }, { "type", "mifare" } };
        if (change == 0) {
            // The array is taken as the complete set of cards, so leaving A1 out of it drops A1
            // from the model.
            CardModel::instance()->update(QJsonArray { free });
        } else if (change == 1) {
            CardModel::instance()->update(QJsonArray { QJsonObject { { "id", 1 },
                                                                     { "subject_id", 2 },
                                                                     { "code", "A1" },
                                                                     { "type", "mifare" },
                                                                     { "name", "Nova" },
                                                                     { "pin", "4321" },
                                                                     { "version", 2 } },
                                                       free });
        } else {
            // Discards the models; the next CardModel::instance() loads the unchanged rows again,
            // so A1 comes back as a new object still named "Markova".
            ServiceOwner::resetTables();
        }
        at(1000);
        uhf->checkCode(QStringLiteral("A1"));
        QCOMPARE(events.take(), again);
        Card *current = CardModel::instance()->findCard(QStringLiteral("A1"), QStringLiteral("mifare"));
        QVERIFY(current);
        QVERIFY(current->inField);
        QCOMPARE(current->name(),
                 change == 0       ? QStringLiteral("NEPOZNATO")
                     : change == 1 ? QStringLiteral("Nova")
                                   : QStringLiteral("Markova"));
        // Pointers collected before the change may belong to cards that no longer exist. Clearing
        // them also makes first() and last() below refer to the departures only.
        events.cards.clear();
        at(40000);
        // By 40000 both cards are past their time: F1 was seen at 0, A1 at 1000. The first sweep
        // takes F1 out but spares A1, which was read since the last sweep; the second takes A1.
        // This gives the expected order.
        uhf->updateList();
        uhf->updateList();
        QCOMPARE(events.take(), swept);
        QCOMPARE(events.cards.last(), current);
        QCOMPARE(events.cards.first(), CardModel::instance()->findCard(QStringLiteral("F1"), QStringLiteral("mifare")));
        QCOMPARE(uhf->inRange(), 0);
        // Destroying the reader here, while the log is still captured and the model exists,
        // exercises its release of the cards and includes any line it writes in the pin check.
        uhf.reset();
        QVERIFY(!log.text().contains(QStringLiteral("4321")));
    }

    // A new card that cannot be stored is still announced, once, and stays the reader's own card of that code.
    void unsavedNewCard()
    {
        if (!openDatabase(QStringLiteral("QSQLITE")))
            return;
        // Loads the model while the table can still be read; its three cards are counted further
        // down.
        CardModel::instance();
        // The columns are known before the table goes.
        QVERIFY(!Record::fields(QStringLiteral("card")).isEmpty());
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE card RENAME TO card_gone")));
        auto ulaz = reader(QStringLiteral("ulaz"));
        Events events(ulaz.get());
        LogCapture log;
        ulaz->checkCode(QStringLiteral("C9"));
        QCOMPARE(events.take(), QStringList({ "codeDetected C9", "inRangeChanged 1", "cardIn C9" }));
        QVERIFY(log.contains(QStringLiteral("\"ulaz\" Greska cuvanja nove kartice \"C9\""), QtCriticalMsg));
        Card *card = events.cards.first();
        // Id 0 marks a card that has no row. The model does not hold it, so the reader has to keep
        // it alive itself.
        QCOMPARE(card->id(), 0);
        QVERIFY(!CardModel::instance()->holds(card));
        // Another unsaved code is another card.
        ulaz->checkCode(QStringLiteral("D9"));
        QCOMPARE(events.take(), QStringList({ "codeDetected D9", "inRangeChanged 2", "cardIn D9" }));
        at(6000);
        ulaz->checkCode(QStringLiteral("C9"));
        QCOMPARE(events.take(), QStringList({ "codeDetected C9", "cardIn C9" }));
        // The second sighting must reuse the unsaved card instead of making another, and the model
        // still has just its original three.
        QCOMPARE(events.cards.last(), card);
        QCOMPARE(CardModel::instance()->rowCount(), 3);

        // Stored at a later sighting: the model takes it, the reader keeps it in the field.
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE card_gone RENAME TO card")));
        at(7000);
        // The "new card" line checked below must come from this sighting, so the earlier messages
        // are dropped.
        log.clear();
        ulaz->checkCode(QStringLiteral("C9"));
        // Storing succeeds now, but the card was announced at 6000, only 1000 ms ago, so the
        // repeat time still suppresses cardIn.
        QCOMPARE(events.take(), QStringList({ "codeDetected C9" }));
        QVERIFY(log.contains(QStringLiteral("\"ulaz\" Detektovana nova kartica \"C9\"")));
        QVERIFY(card->id() > 0);
        // The same object moves into the model; it is not replaced by a copy, so pointers handed
        // out earlier remain good.
        QCOMPARE(CardModel::instance()->findCard(QStringLiteral("C9"), QStringLiteral("mifare")), card);
        QCOMPARE(storedCards(QStringLiteral("code = 'C9'")), 1);
        at(60000);
        ulaz->updateList();
        ulaz->updateList();
        // The first sweep spares both cards as seen in its round and the second removes them. D9,
        // which was never stored, is announced on leaving just like C9.
        QCOMPARE(events.take(), QStringList({ "inRangeChanged 1", "cardOut C9", "inRangeChanged 0", "cardOut D9" }));
        ulaz.reset();
        // Once the model has taken the card, the reader must not delete it when it goes.
        QCOMPARE(CardModel::instance()->findCard(QStringLiteral("C9"), QStringLiteral("mifare")), card);
    }
};

// An application object without a GUI is enough here. The moc include that follows is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCardReader)
#include "tst_cardreader.moc"
