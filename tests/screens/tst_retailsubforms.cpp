/*
 * Plays the cashier's part on the delivery and contact forms by emitting their accept and reject
 * signals directly, then reads the current tab and the document. A second test goes the other way:
 * it changes the document, hands it to the screen again and reads the delivery form. The forms
 * exist only once their tab is opened or makeTabForms() is called, so each lookup of a form
 * depends on that step.
 */
#include "documents/deliveryaddressform.h"
#include "documents/document.h"
#include "documents/documentcontactform.h"
#include "retailshop.h"
#include "screens/retail.h"
#include "testdatabase.h"

#include <QDate>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

using retailshop::child;

} // namespace

// The sales screen's sub-forms: whatever the delivery or contact form ends with, the cashier is back in the
// basket; an accepted delivery is taken into the document.
class TestRetailSubForms : public QObject
{
    Q_OBJECT

private:
    retailshop::Shop shop;

private slots:
    void cleanup() { shop.close(); }

    void backToTheBasket_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("accepted");
        // The driver's prefix keeps the row names distinct when the same four cases repeat for
        // each database.
        for (const auto &driver : TestDatabase::drivers()) {
            QTest::newRow(driver.first + "delivery accepted") << driver.second << "delivery" << true;
            QTest::newRow(driver.first + "delivery rejected") << driver.second << "delivery" << false;
            QTest::newRow(driver.first + "contact accepted") << driver.second << "contact" << true;
            QTest::newRow(driver.first + "contact rejected") << driver.second << "contact" << false;
        }
    }
    void backToTheBasket()
    {
        QFETCH(QString, form);
        QFETCH(bool, accepted);
        if (!shop.open())
            return;
        Retail screen;
        // Kept so that the end of the test can tell that the screen still holds the same document
        // and has not started another.
        Document *sale = screen.document();
        auto *tabs = child<QTabWidget>(screen, "documentTab");
        const QDate date(2026, 12, 24);
        // Opening the tab makes its form, on a screen never shown too.
        if (form == QLatin1String("delivery")) {
            tabs->setCurrentWidget(child<QWidget>(screen, "delivery"));
            auto *delivery = child<DeliveryAddressForm>(screen, "deliveryForm");
            QVERIFY(delivery);
            // The date goes into the form, not the document, so it can reach the document only
            // through the signal emitted next.
            delivery->setDate(date);
            if (accepted)
                emit delivery->accept();
            else
                emit delivery->reject();
        } else {
            tabs->setCurrentWidget(child<QWidget>(screen, "contact"));
            auto *contact = child<DocumentContactForm>(screen, "contactForm");
            QVERIFY(contact);
            if (accepted)
                emit contact->accept();
            else
                emit contact->reject();
        }
        QCOMPARE(tabs->currentWidget(), child<QWidget>(screen, "basket"));
        QCOMPARE(screen.document(), sale);
        // Works in both directions: accepted needs the dates equal, rejected needs them different.
        // The chosen date must therefore not be one the document already has.
        if (form == QLatin1String("delivery"))
            QCOMPARE(sale->deliveryDate() == date, accepted);
    }

    // A document shown by the screen: the delivery form shows its date and is read-only exactly for a closed one,
    // whether it was made before the document was shown or after.
    void show_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("fiscalId");
        QTest::addColumn<bool>("madeFirst");
        for (const auto &driver : TestDatabase::drivers()) {
            // A fiscal id of 0 stands for an open document; 7 is merely some other number.
            QTest::newRow(driver.first + "open") << driver.second << 0 << true;
            QTest::newRow(driver.first + "fiscalised") << driver.second << 7 << true;
            QTest::newRow(driver.first + "open, form made after") << driver.second << 0 << false;
            QTest::newRow(driver.first + "fiscalised, form made after") << driver.second << 7 << false;
        }
    }
    void show()
    {
        QFETCH(int, fiscalId);
        QFETCH(bool, madeFirst);
        if (!shop.open())
            return;
        Retail screen;
        if (madeFirst)
            screen.makeTabForms();
        Document *sale = screen.document();
        // Both values are set before the document is shown again, so a form made earlier has to
        // take them over from setDocument().
        sale->setFiscalId(fiscalId);
        sale->setDeliveryDate(QDate(2026, 12, 24));
        screen.setDocument(sale);
        // Showing a document must not make the form by itself, or the rows with a later form would
        // test the same order as the others.
        QCOMPARE(child<DeliveryAddressForm>(screen, "deliveryForm") != nullptr, madeFirst);
        // In the rows with madeFirst this is a second call, which has to leave the form with the
        // document's values.
        screen.makeTabForms();
        auto *delivery = child<DeliveryAddressForm>(screen, "deliveryForm");
        QCOMPARE(delivery->date(), QDate(2026, 12, 24));
        QCOMPARE(delivery->readOnly(), fiscalId != 0);
    }
};

QTEST_MAIN(TestRetailSubForms)
#include "tst_retailsubforms.moc"
