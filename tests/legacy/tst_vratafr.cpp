/*
 * Checks the frame that shows one Vrata: its fixed form, its dashes while no door is given, its
 * picture and seconds for a door, and its mute button. The frame works on the door it was handed
 * by pointer, so the tests change fields of the door, call Prikazi again and compare what is
 * shown, while a click on mute is read back from the door. Seconds are measured against Clock,
 * which the door test sets by hand.
 */
#include "core/clock.h"
#include "legacy/vrata.h"
#include "legacy/vratafr.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The door's times count back from this fixed moment, so the seconds shown do not depend on how
// fast the test runs.
const QDateTime start(QDate(2026, 5, 4), QTime(9, 0, 0));

// The alpha of the middle of the button's picture in a state: the mute picture has a gap there.
int middleAlpha(const QToolButton *button, QIcon::State state)
{
    // QIcon may return a smaller pixmap than the 48 by 48 asked for, so the middle comes from the
    // image's own size.
    const QImage image = button->icon().pixmap(QSize(48, 48), QIcon::Normal, state).toImage();
    return qAlpha(image.pixel(image.width() / 2, image.height() / 2));
}

} // namespace

class tst_vratafr : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, a failed one too, so a time set by hand does not
    // reach the next.
    void cleanup() { Clock::reset(); }
    void form();
    void withoutDoor();
    void showsTheDoor();
    void muteButton();
};

void tst_vratafr::form()
{
    VrataFr frame;
    QCOMPARE(frame.objectName(), QStringLiteral("VrataFr"));
    QCOMPARE(frame.size(), QSize(171, 233));
    QCOMPARE(frame.naslov->text(), QStringLiteral("Vrata"));
    QVERIFY(frame.naslov->font().bold());
    QCOMPARE(frame.l_dozvola->text(), QStringLiteral("Dozvola"));
    // A fresh form holds a bare dash; Prikazi without a door writes the dash between blanks
    // instead, as the next test expects.
    QCOMPARE(frame.dozvola->text(), QStringLiteral("-"));
    QCOMPARE(frame.l_otvorena->text(), QStringLiteral("Otvorena"));
    QCOMPARE(frame.l_alarm->text(), QStringLiteral("Alarm"));
    QCOMPARE(frame.mute->text(), QStringLiteral("..."));
    QVERIFY(frame.mute->isCheckable());
    QCOMPARE(frame.vrata->minimumHeight(), 110);
    QVERIFY(frame.picture().isEmpty());
}

void tst_vratafr::withoutDoor()
{
    VrataFr frame;
    frame.Prikazi();
    QCOMPARE(frame.otvorena->text(), QStringLiteral(" - "));
    QCOMPARE(frame.dozvola->text(), QStringLiteral(" - "));
    QCOMPARE(frame.alarm->text(), QStringLiteral(" - "));
    QVERIFY(frame.picture().isEmpty());
    QVERIFY(frame.vrata->pixmap(Qt::ReturnByValue).isNull());
}

void tst_vratafr::showsTheDoor()
{
    Clock::setNow(start);
    Vrata door;
    door.Opis = QStringLiteral("Garaza");
    door.SecOtvorena = 5;
    door.imeID = 12;
    door.dtDozvola = start.addSecs(-2);
    door.otvorena = true;
    door.dtOtvorena = start.addSecs(-7);
    door.alarm = true;
    VrataFr frame;
    frame.DodijeliVrata(&door);
    QCOMPARE(frame.naslov->text(), QStringLiteral("Garaza"));
    frame.Prikazi();
    QCOMPARE(frame.picture(), QStringLiteral(":/Rampa/vrata-otvorena"));
    QVERIFY(!frame.vrata->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(frame.otvorena->text(), QStringLiteral("7"));
    // The alarm counts from the allowed time, not from the opening: 7 seconds open less the 5 of
    // SecOtvorena gives 2.
    QCOMPARE(frame.alarm->text(), QStringLiteral("2"));
    QCOMPARE(frame.dozvola->text(), QStringLiteral("2"));

    // The times stay set, so the dashes below follow from otvorena, alarm and imeID alone.
    door.otvorena = false;
    door.alarm = false;
    door.imeID = 0;
    frame.Prikazi();
    QCOMPARE(frame.picture(), QStringLiteral(":/Rampa/vrata-zatvorena"));
    QVERIFY(!frame.vrata->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(frame.otvorena->text(), QStringLiteral(" - "));
    QCOMPARE(frame.alarm->text(), QStringLiteral(" - "));
    QCOMPARE(frame.dozvola->text(), QStringLiteral(" - "));
}

void tst_vratafr::muteButton()
{
    Vrata door;
    VrataFr frame;
    frame.DodijeliVrata(&door);
    QVERIFY(middleAlpha(frame.mute, QIcon::Off) > 0);
    // The checked icon must be fully transparent in the middle, the unchecked one must not, which
    // proves that two different pictures are set.
    QCOMPARE(middleAlpha(frame.mute, QIcon::On), 0);
    frame.mute->click();
    QVERIFY(frame.mute->isChecked());
    QVERIFY(door.mute);
    frame.mute->click();
    QVERIFY(!door.mute);

    // Given another door, the button mutes that one only.
    Vrata other;
    frame.DodijeliVrata(&other);
    frame.mute->click();
    QVERIFY(other.mute);
    QVERIFY(!door.mute);
}

QTEST_MAIN(tst_vratafr)
#include "tst_vratafr.moc"
