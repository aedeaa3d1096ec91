/*
 * Drives one Stock counter through single calls and compares what it announces with what it holds
 * afterwards. For the signal table a counter is first brought to a start state and only then gets
 * a StockLog, so the log holds just the signals of the call under test. That call goes by name
 * through the meta-object, and its return value, the ordered signals and the three stored counts
 * are compared with the row. A second table and a short test check the numbers that follow from
 * capacity, occupied and the two reservations, where capacity 0 means no limit.
 */
#include "io/stock.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QTest>

// Every signal of a counter, in emission order, written as name(argument).
class StockLog : public QObject
{
public:
    // The log is the context object of each connection, so the connections end with it. It
    // connects only lambdas and has no slots of its own, which is why it does without Q_OBJECT.
    explicit StockLog(Stock *stock)
    {
        // Builds the slot for a signal that carries an int: capacityChanged with 3 becomes
        // "capacityChanged(3)". Only the pointer to the name is captured, so the name has to
        // outlive the connection, as a string literal does.
        const auto value = [this](const char *name) {
            return [this, name](int v) { lines << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(v); };
        };
        // Signals without an argument are logged as the bare name, so a row expects "full" and not
        // "full()".
        const auto edge = [this](const char *name) { return [this, name] { lines << QLatin1String(name); }; };
        connect(stock, &Stock::capacityChanged, this, value("capacityChanged"));
        connect(stock, &Stock::occupiedChanged, this, value("occupiedChanged"));
        connect(stock, &Stock::vacantChanged, this, value("vacantChanged"));
        connect(stock, &Stock::engagedChanged, this, value("engagedChanged"));
        connect(stock, &Stock::reservedSpaceChanged, this, value("reservedSpaceChanged"));
        connect(stock, &Stock::availableSpaceChanged, this, value("availableSpaceChanged"));
        connect(stock, &Stock::availableItemChanged, this, value("availableItemChanged"));
        connect(stock, &Stock::reservedItemChanged, this, value("reservedItemChanged"));
        connect(stock, &Stock::empty, this, edge("empty"));
        connect(stock, &Stock::full, this, edge("full"));
        connect(stock, &Stock::endFull, this, edge("endFull"));
        connect(stock, &Stock::endEmpty, this, edge("endEmpty"));
    }
    // Counter and log live in one thread, so each line is added while its signal is being emitted.
    // One shared list keeps the order between different signals, which a separate spy for each
    // signal would lose.
    QStringList lines;
};

class TestStock : public QObject
{
    Q_OBJECT

private:
    // Calls a slot by its name as configuration does: "occupy()" or "reserveSpace(-1)".
    static QVariant call(Stock *stock, const QString &text)
    {
        // Group 1 is the slot name and group 2 the number, which may be missing:
        // "reserveSpace(-1)" gives "reserveSpace" and "-1", "occupy()" gives "occupy" and nothing.
        // A text that does not match leaves both groups empty, and the lookup of "()" below then
        // ends in qFatal.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\w+)\\((-?\\d*)\\)$")).match(text);
        const QByteArray name = m.captured(1).toLatin1();
        // Decided by the text and not by the number, so "reserveSpace(0)" still calls the slot
        // that takes an int.
        const bool withCount = !m.captured(2).isEmpty();
        const int count = m.captured(2).toInt();
        // The lookup compares signatures as text, so this has to be the normalized form, without
        // spaces or argument names.
        const QByteArray signature = name + (withCount ? "(int)" : "()");
        // An unknown signature gives index -1, and method(-1) is an invalid QMetaMethod, which the
        // next check catches.
        const QMetaMethod method = stock->metaObject()->method(stock->metaObject()->indexOfMethod(signature));
        if (!method.isValid())
            qFatal("no slot %s", signature.constData());
        bool result = false;
        // The two kinds of slot need different calls: Q_RETURN_ARG must name the type the method
        // really returns, so it cannot be passed for a void slot.
        if (method.returnType() == QMetaType::Bool) {
            // Here ok tells whether the call could be made, while result is the slot's own answer.
            // A refused reservation is ok with result false.
            const bool ok = withCount ? method.invoke(stock, Q_RETURN_ARG(bool, result), Q_ARG(int, count))
                                      : method.invoke(stock, Q_RETURN_ARG(bool, result));
            Q_ASSERT(ok);
            return result;
        }
        const bool ok = withCount ? method.invoke(stock, Q_ARG(int, count)) : method.invoke(stock);
        Q_ASSERT(ok);
        // An invalid QVariant stands for a void slot and equals the value none used in the table.
        return QVariant();
    }

private slots:
    // Each row is one call on a fresh counter. An empty message means that no message is expected,
    // and the end column leaves out the capacity, so an unchanged capacity shows only as a missing
    // capacityChanged.
    void signalOrder_data()
    {
        QTest::addColumn<QList<int>>("start"); // capacity, occupied, reservedSpace, reservedItem
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QStringList>("signalList");
        QTest::addColumn<QString>("message"); // "W:" warning or "C:" critical, then the text
        QTest::addColumn<QList<int>>("end"); // occupied, reservedSpace, reservedItem

        const QVariant none;
        // Occupied goes from 1 to 2 of 2: engaged is 2 + 0 reserved, vacant 2 - 2 = 0 and the
        // available items 2 - 0 = 2. The edge signal full comes last, when the new values have
        // been announced.
        QTest::newRow("occupy the last place")
            << QList<int> { 2, 1, 0, 0 } << "occupy()" << none
            << QStringList { "occupiedChanged(2)",       "engagedChanged(2)",       "vacantChanged(0)",
                             "availableSpaceChanged(0)", "availableItemChanged(2)", "full" }
            << QString() << QList<int> { 2, 0, 0 };
        // Leaving a limit is announced before the new values and reaching one after them, so
        // endFull leads the list here.
        QTest::newRow("vacate a full counter")
            << QList<int> { 2, 2, 0, 0 } << "vacate()" << none
            << QStringList { "endFull",          "occupiedChanged(1)",       "engagedChanged(1)",
                             "vacantChanged(1)", "availableSpaceChanged(1)", "availableItemChanged(1)" }
            << QString() << QList<int> { 1, 0, 0 };
        QTest::newRow("occupy an empty counter")
            << QList<int> { 2, 0, 0, 0 } << "occupy()" << none
            << QStringList { "endEmpty",         "occupiedChanged(1)",       "engagedChanged(1)",
                             "vacantChanged(1)", "availableSpaceChanged(1)", "availableItemChanged(1)" }
            << QString() << QList<int> { 1, 0, 0 };
        QTest::newRow("vacate back to empty")
            << QList<int> { 2, 1, 0, 0 } << "vacate()" << none
            << QStringList { "occupiedChanged(0)",       "engagedChanged(0)",       "vacantChanged(2)",
                             "availableSpaceChanged(2)", "availableItemChanged(0)", "empty" }
            << QString() << QList<int> { 0, 0, 0 };
        // A count of two is one step: each value is announced once, with no stop at 1, between
        // endFull at the start and empty at the end.
        QTest::newRow("vacate two from full to empty") << QList<int> { 2, 2, 0, 0 } << "vacate(2)" << none
                                                       << QStringList { "endFull",
                                                                        "occupiedChanged(0)",
                                                                        "engagedChanged(0)",
                                                                        "vacantChanged(2)",
                                                                        "availableSpaceChanged(2)",
                                                                        "availableItemChanged(0)",
                                                                        "empty" }
                                                       << QString() << QList<int> { 0, 0, 0 };
        // Without a limit there is no vacantChanged and no full. The available space is still
        // worked out as 0 - 1 = -1, so a negative value here does not mean that the counter is
        // overfilled.
        QTest::newRow("unlimited occupy") << QList<int> { 0, 0, 0, 0 } << "occupy()" << none
                                          << QStringList { "endEmpty", "occupiedChanged(1)", "engagedChanged(1)",
                                                           "availableSpaceChanged(-1)", "availableItemChanged(1)" }
                                          << QString() << QList<int> { 1, 0, 0 };
        // The available space is back at 0, yet full is not emitted, because capacity 0 has no
        // upper limit to reach.
        QTest::newRow("unlimited back to empty")
            << QList<int> { 0, 1, 0, 0 } << "vacate()" << none
            << QStringList { "occupiedChanged(0)", "engagedChanged(0)", "availableSpaceChanged(0)",
                             "availableItemChanged(0)", "empty" }
            << QString() << QList<int> { 0, 0, 0 };
        // The count is not held at the capacity: it goes to 3 and vacant to 2 - 3 = -1. The
        // counter was full and stays full, so neither full nor endFull appears.
        QTest::newRow("occupy past the capacity")
            << QList<int> { 2, 2, 0, 0 } << "occupy()" << none
            << QStringList { "occupiedChanged(3)", "engagedChanged(3)", "vacantChanged(-1)",
                             "availableSpaceChanged(-1)", "availableItemChanged(3)" }
            << QString() << QList<int> { 3, 0, 0 };
        // The count is not held at zero either. At -1 the counter has left 0, which gives
        // endEmpty, and vacant becomes 2 - (-1) = 3.
        QTest::newRow("vacate below zero")
            << QList<int> { 2, 0, 0, 0 } << "vacate()" << none
            << QStringList { "endEmpty",         "occupiedChanged(-1)",      "engagedChanged(-1)",
                             "vacantChanged(3)", "availableSpaceChanged(3)", "availableItemChanged(-1)" }
            << QString() << QList<int> { -1, 0, 0 };
        QTest::newRow("occupied unchanged") << QList<int> { 2, 1, 0, 0 } << "setOccupied(1)" << none << QStringList()
                                            << QString() << QList<int> { 1, 0, 0 };
        // A new capacity announces itself alone. The free space grows from 0 to 1 without
        // vacantChanged or endFull, so a listener that shows such values has to read them again on
        // capacityChanged.
        QTest::newRow("capacity of a full counter")
            << QList<int> { 2, 2, 0, 0 } << "setCapacity(3)" << none << QStringList { "capacityChanged(3)" }
            << QString() << QList<int> { 2, 0, 0 };
        QTest::newRow("same capacity") << QList<int> { 2, 1, 0, 0 } << "setCapacity(2)" << none << QStringList()
                                       << QString() << QList<int> { 1, 0, 0 };
        QTest::newRow("negative capacity")
            << QList<int> { 2, 1, 0, 0 } << "setCapacity(-1)" << none << QStringList()
            << "C:\"stock\"  Kapacitet ne moze biti negativan broj -1" << QList<int> { 1, 0, 0 };
        // A reservation counts as engaged: 0 occupied + 1 reserved reaches the capacity of 1 and
        // gives full. Vacant depends on occupied alone, so vacantChanged is not in the list.
        QTest::newRow("reserve the last place")
            << QList<int> { 1, 0, 0, 0 } << "reserveSpace()" << QVariant(true)
            << QStringList { "reservedSpaceChanged(1)", "engagedChanged(1)", "availableSpaceChanged(0)", "full" }
            << QString() << QList<int> { 0, 1, 0 };
        // Confirming first releases the reservation and then occupies the place, each step with
        // its own signals. In between engaged is 0, so listeners see empty, endEmpty and an
        // available space of 1 for a moment, although the place never becomes free for others.
        QTest::newRow("confirm a reserved place")
            << QList<int> { 1, 0, 1, 0 } << "confirmReservedSpace()" << QVariant(true)
            << QStringList { "reservedSpaceChanged(0)",
                             "engagedChanged(0)",
                             "availableSpaceChanged(1)",
                             "empty",
                             "endEmpty",
                             "occupiedChanged(1)",
                             "engagedChanged(1)",
                             "vacantChanged(0)",
                             "availableSpaceChanged(0)",
                             "availableItemChanged(1)",
                             "full" }
            << QString() << QList<int> { 1, 0, 0 };
        // Refused as a whole: one place is reserved and two are asked for, so not even the one is
        // confirmed.
        QTest::newRow("confirm more places than reserved")
            << QList<int> { 3, 0, 1, 0 } << "confirmReservedSpace(2)" << QVariant(false) << QStringList()
            << "W:\"stock\" rezervisano  1 ne moze se potvrditi 2" << QList<int> { 0, 1, 0 };
        QTest::newRow("reserve more than free")
            << QList<int> { 2, 1, 0, 0 } << "reserveSpace(2)" << QVariant(false) << QStringList()
            << "W:\"stock\" slobodno  1 ne moze se rezervisati 2" << QList<int> { 1, 0, 0 };
        // Without a limit a reservation is accepted although it takes the available space to 0 - 2
        // = -2.
        QTest::newRow("reserve unlimited")
            << QList<int> { 0, 0, 0, 0 } << "reserveSpace(2)" << QVariant(true)
            << QStringList { "reservedSpaceChanged(2)", "engagedChanged(2)", "availableSpaceChanged(-2)" } << QString()
            << QList<int> { 0, 2, 0 };
        // Nothing fits even a full counter, so the answer is true and no signal is emitted.
        QTest::newRow("reserve nothing") << QList<int> { 1, 1, 0, 0 } << "reserveSpace(0)" << QVariant(true)
                                         << QStringList() << QString() << QList<int> { 1, 0, 0 };
        // A negative count gives places back: 1 - 1 = 0 reserved, and the available space returns
        // to 2.
        QTest::newRow("cancel a reserved place")
            << QList<int> { 2, 0, 1, 0 } << "reserveSpace(-1)" << QVariant(true)
            << QStringList { "reservedSpaceChanged(0)", "engagedChanged(0)", "availableSpaceChanged(2)", "empty" }
            << QString() << QList<int> { 0, 0, 0 };
        QTest::newRow("cancel with nothing reserved")
            << QList<int> { 2, 0, 0, 0 } << "reserveSpace(-1)" << QVariant(false) << QStringList()
            << "W:\"stock\" rezervisano  0 ne moze se otkazati -1" << QList<int> { 0, 0, 0 };
        // Reserving an item marks one of those held. Only reservedItemChanged is emitted, although
        // the items still available drop from 2 to 1.
        QTest::newRow("reserve an item") << QList<int> { 5, 2, 0, 0 } << "reserveItem()" << QVariant(true)
                                         << QStringList { "reservedItemChanged(1)" } << QString()
                                         << QList<int> { 2, 0, 1 };
        // This refusal gives no message, unlike a refused reservation of places, so the caller
        // learns of it only from the return value.
        QTest::newRow("reserve more items than held")
            << QList<int> { 5, 2, 0, 0 } << "reserveItem(3)" << QVariant(false) << QStringList() << QString()
            << QList<int> { 2, 0, 0 };
        // The item reservation goes first, then the item leaves. The available items are 2 - 1 = 1
        // before and 1 - 0 = 1 after, and availableItemChanged is emitted all the same.
        QTest::newRow("confirm a reserved item")
            << QList<int> { 5, 2, 0, 1 } << "confirmReservedItem()" << QVariant(true)
            << QStringList { "reservedItemChanged(0)", "occupiedChanged(1)",       "engagedChanged(1)",
                             "vacantChanged(4)",       "availableSpaceChanged(4)", "availableItemChanged(1)" }
            << QString() << QList<int> { 1, 0, 0 };
        QTest::newRow("confirm an item not reserved")
            << QList<int> { 5, 2, 0, 0 } << "confirmReservedItem()" << QVariant(false) << QStringList()
            << "W:\"stock\" rezervisan  0 ne moze se potvrditi 1" << QList<int> { 2, 0, 0 };
        // Items are given back with a positive count here, while places are given back by a
        // negative count to reserveSpace.
        QTest::newRow("cancel a reserved item")
            << QList<int> { 5, 2, 0, 2 } << "cancelReservedItem(1)" << QVariant(true)
            << QStringList { "reservedItemChanged(1)" } << QString() << QList<int> { 2, 0, 1 };
        QTest::newRow("cancel more items than reserved")
            << QList<int> { 5, 2, 0, 1 } << "cancelReservedItem(2)" << QVariant(false) << QStringList()
            << "W:\"stock\" rezervisan  1 ne moze se otkazati 2" << QList<int> { 2, 0, 1 };
        QTest::newRow("reserved items set directly")
            << QList<int> { 5, 2, 0, 0 } << "setReservedItem(2)" << none << QStringList { "reservedItemChanged(2)" }
            << QString() << QList<int> { 2, 0, 2 };
    }

    void signalOrder()
    {
        QFETCH(QList<int>, start);
        QFETCH(QString, action);
        QFETCH(QVariant, result);
        QFETCH(QStringList, signalList);
        QFETCH(QString, message);
        QFETCH(QList<int>, end);

        Stock stock;
        // The messages quote the object name, and the rows expect "stock" there.
        stock.setObjectName(QStringLiteral("stock"));
        stock.setCapacity(start.at(0));
        stock.setOccupied(start.at(1));
        stock.setReservedSpace(start.at(2));
        stock.setReservedItem(start.at(3));
        // Attached only now, because the setters above emit signals too, and those would stand
        // before the expected ones.
        StockLog log(&stock);

        // The expectation must be set before the call, and the test fails if the message does not
        // come. The text is compared exactly, double spaces included, after the two characters of
        // the prefix are cut off.
        if (!message.isEmpty())
            QTest::ignoreMessage(message.startsWith("W:") ? QtWarningMsg : QtCriticalMsg, qPrintable(message.mid(2)));
        QCOMPARE(call(&stock, action), result);
        QCOMPARE(log.lines, signalList);
        // The extra parentheses keep the commas of the braced list from being taken as separate
        // macro arguments.
        QCOMPARE((QList<int> { stock.occupied(), stock.reservedSpace(), stock.reservedItem() }), end);
    }

    void derivedValues_data()
    {
        QTest::addColumn<QList<int>>("start"); // capacity, occupied, reservedSpace, reservedItem
        // vacant, availableSpace, availableItem, engaged, canOccupy(1), canVacate(1), isFull, isEmpty
        QTest::addColumn<QList<int>>("derived");

        QTest::newRow("new") << QList<int> { 0, 0, 0, 0 } << QList<int> { 0, 0, 0, 0, 1, 0, 0, 1 };
        QTest::newRow("half full") << QList<int> { 4, 2, 0, 0 } << QList<int> { 2, 2, 2, 2, 1, 1, 0, 0 };
        // One occupied and one reserved place fill a capacity of 2, though vacant is still 2 - 1 =
        // 1. The only item held is itself reserved, 1 - 1 = 0, so nothing can be vacated.
        QTest::newRow("full by reservation") << QList<int> { 2, 1, 1, 1 } << QList<int> { 1, 0, 0, 2, 0, 0, 1, 0 };
        // Full means engaged at or above the capacity, here 3 against 2, and not just equal to it.
        QTest::newRow("over capacity") << QList<int> { 2, 3, 0, 0 } << QList<int> { -1, -1, 3, 3, 0, 1, 1, 0 };
        // Vacant is 0 - 5 = -5 and the available space 0 - 5 - 2 = -7, yet a place can be occupied
        // and the counter is not full. The limit on items still holds: 5 - 5 = 0.
        QTest::newRow("unlimited") << QList<int> { 0, 5, 2, 5 } << QList<int> { -5, -7, 0, 7, 1, 0, 0, 0 };
        // Empty looks at engaged and not at occupied, so one reserved place is enough to make it
        // false.
        QTest::newRow("only reserved") << QList<int> { 3, 0, 1, 0 } << QList<int> { 3, 2, 0, 1, 1, 0, 0, 0 };
    }

    void derivedValues()
    {
        QFETCH(QList<int>, start);
        QFETCH(QList<int>, derived);

        Stock stock;
        stock.setCapacity(start.at(0));
        stock.setOccupied(start.at(1));
        stock.setReservedSpace(start.at(2));
        stock.setReservedItem(start.at(3));
        // The four yes-or-no answers become 0 or 1, so one list can hold them together with the
        // counts.
        const QList<int> got { stock.vacant(),    stock.availableSpace(), stock.availableItem(), stock.engaged(),
                               stock.canOccupy(), stock.canVacate(),      stock.isFull(),        stock.isEmpty() };
        QCOMPARE(got, derived);
        // The read-only properties read the same values.
        QCOMPARE(stock.property("availableSpace").toInt(), derived.at(1));
        QCOMPARE(stock.property("engaged").toInt(), derived.at(3));
    }

    // With 1 of 3 occupied, exactly 2 more fit and exactly 1 can leave. These are the edges on
    // which a wrong comparison would show.
    void largerCounts()
    {
        Stock stock;
        stock.setCapacity(3);
        stock.setOccupied(1);
        QVERIFY(stock.canOccupy(2));
        QVERIFY(!stock.canOccupy(3));
        QVERIFY(stock.canVacate(1));
        QVERIFY(!stock.canVacate(2));
        // Dropping the capacity to 0 with one item inside lifts the limit; it does not make the
        // counter full.
        stock.setCapacity(0);
        QVERIFY(stock.canOccupy(1000));
        QVERIFY(!stock.isFull());
    }
};

// The counter needs no window system, so a core application is enough. The moc output is included
// below because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestStock)
#include "tst_stock.moc"
