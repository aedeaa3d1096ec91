/*
 * Compares what a tab or button of the sales screen shows with what a state icon draws, both
 * rendered to pixels. A row names an icon and its page; the test sets the icon to success, looks
 * for the new picture on that page's tab, then clears it to get the old one back. The last test
 * looks at signal connections instead: it opens the shop and counts the receivers of the screen's
 * document before and after following it again.
 */
#include "documents/document.h"
#include "gui/activeicon.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "screens/retailstateicons.h"
#include "testdatabase.h"

#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <iterator>
#include <memory>

namespace {

using retailshop::child;

// Counts the connections of a signal; receivers() is protected, its member pointer is not.
struct Receivers : QObject
{
    // Forming the pointer through the derived struct passes the access check, yet its type belongs
    // to QObject, so the call also works on an object that is no Receivers. The signal has to come
    // in the SIGNAL() form.
    static int of(const QObject *object, const char *signal) { return (object->*(&Receivers::receivers))(signal); }
};

// QIcon has no equality operator, so icons are compared as images of one fixed size.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage();
}

} // namespace

// The sales screen's state icons: each shows on its own page's tab, also after the compact layout has removed
// tabs, and a document drives them once however often it is shown.
class TestRetailStateIcons : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

private slots:
    void cleanup() { shop.close(); }

    void onTheirPages_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("compact");
        QTest::newRow("basket") << "items"
                                << "basket" << false;
        QTest::newRow("payments") << "payments"
                                  << "payment" << false;
        QTest::newRow("note") << "note"
                              << "note" << false;
        QTest::newRow("delivery") << "delivery"
                                  << "delivery" << false;
        // The compact layout leaves the basket and the note, the note now second.
        QTest::newRow("basket, compact") << "items"
                                         << "basket" << true;
        QTest::newRow("note, compact") << "note"
                                       << "note" << true;
    }
    void onTheirPages()
    {
        QFETCH(QString, icon);
        QFETCH(QString, page);
        QFETCH(bool, compact);
        Retail screen;
        // The tabs have to go before the index is looked up, since removing one shifts those after
        // it.
        if (compact)
            screen.responsive();
        // A name that matches none of the three falls through to the delivery icon, so a row for a
        // further icon needs its own branch.
        ActiveIcon *state = icon == QLatin1String("items") ? screen.itemsIcon
            : icon == QLatin1String("payments")            ? screen.paymentsIcon
            : icon == QLatin1String("note")                ? screen.noteIcon
                                                           : screen.deliveryIcon;
        auto *tabs = child<QTabWidget>(screen, "documentTab");
        const int index = tabs->indexOf(child<QWidget>(screen, page.toLatin1().constData()));
        QVERIFY(index >= 0);
        const QImage bare = picture(tabs->tabIcon(index));
        state->success();
        // Without this check a success that draws nothing would pass the next comparison.
        QVERIFY(picture(state->icon()) != bare);
        QCOMPARE(picture(tabs->tabIcon(index)), picture(state->icon()));
        state->clear();
        QCOMPARE(picture(tabs->tabIcon(index)), bare);
    }

    void customerButton()
    {
        Retail screen;
        auto *button = child<QToolButton>(screen, "customerSearch");
        screen.customerIcon->success();
        QCOMPARE(picture(button->icon()), picture(screen.customerIcon->icon()));
    }

    void followedOnce_data() { TestDatabase::driverRows(); }
    void followedOnce()
    {
        if (!shop.open())
            return;
        Retail screen;
        Document *sale = screen.document();
        auto *icons = screen.findChild<RetailStateIcons *>();
        const char *const stateSignals[]
            = { SIGNAL(itemsReady()),    SIGNAL(paymentsError()), SIGNAL(noteEmpty()),     SIGNAL(installmentReady()),
                SIGNAL(customerError()), SIGNAL(contactEmpty()),  SIGNAL(deliveryReady()), SIGNAL(subjectError()) };
        QList<int> before;
        for (const char *signal : stateSignals)
            before << Receivers::of(sale, signal);
        // The counts already hold whatever the screen connected itself. Were each call to connect
        // anew, a count of 1 would end at 3.
        icons->follow(sale);
        icons->follow(sale);
        for (int i = 0; i < int(std::size(stateSignals)); ++i)
            QCOMPARE(Receivers::of(sale, stateSignals[i]), before.at(i));
    }
};

QTEST_MAIN(TestRetailStateIcons)
#include "tst_retailstateicons.moc"
