#include "core/serviceowner.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "formfixture.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "rfid/cardeditform.h"
#include "rfid/cardform.h"
#include "testdatabase.h"

#include <QDataWidgetMapper>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QTest>
#include <QToolButton>

namespace {

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(48, 48)).toImage();
}

QString labelText(const CardForm &form, const char *name)
{
    auto *label = form.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no label)");
}

bool enabled(const CardForm &form, const char *name)
{
    auto *widget = form.findChild<QWidget *>(QLatin1String(name));
    return widget && widget->isEnabled();
}

} // namespace

// The card view: what it shows of a card, greyed out of the field, emptied without one or when the card model
// drops its card; the editor it opens and what a cancel or a save leaves behind.
class TestCardForm : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    void cleanup() { m_database.close(); }

    void empty()
    {
        CardForm form;
        QCOMPARE(form.objectName(), QStringLiteral("CardForm"));
        for (const char *name : { "code", "name", "subjectName", "vendorName", "validFrom", "validTo" })
            QCOMPARE(labelText(form, name), QString());
        for (const char *name : { "edit", "pin", "type", "code", "name" })
            QVERIFY2(!enabled(form, name), name);
        LogCapture log;
        form.on_edit_clicked();
        QVERIFY(log.contains(QStringLiteral("\"CardForm\" Kartica nije pronadjena"), QtCriticalMsg));
    }

    // The icon of a kind: only exactly "barcode" shows the barcode.
    void typeIcon_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::newRow("barcode") << QStringLiteral("barcode") << QStringLiteral(":/RES/barcode.png");
        QTest::newRow("Barcode") << QStringLiteral("Barcode") << QStringLiteral(":/RES/id_card.png");
        QTest::newRow("uhf") << QStringLiteral("uhf") << QStringLiteral(":/RES/id_card.png");
    }
    void typeIcon()
    {
        QFETCH(QString, type);
        QFETCH(QString, icon);
        Card card;
        card.setType(type);
        card.setCode(QStringLiteral("C1"));
        // The test holds the card too: the view must not delete it.
        card.registerObserver(this);
        CardForm form;
        form.setCard(&card);
        auto *button = form.findChild<QToolButton *>(QStringLiteral("type"));
        QVERIFY(button);
        QVERIFY(!QIcon(icon).isNull());
        QCOMPARE(iconImage(button->icon()), iconImage(QIcon(icon)));
        form.setCard(nullptr);
        card.unregisterObserver(this);
    }

    // A stored card in and out of the field: its fields, its dates, greyed once out with edit still enabled.
    void storedCard_data()
    {
        QTest::addColumn<bool>("inField");
        QTest::newRow("in the field") << true;
        QTest::newRow("out of the field") << false;
    }
    void storedCard()
    {
        QFETCH(bool, inField);
        if (!openFormDatabase(m_database))
            return;
        Card *card = CardModel::instance()->findCard(QStringLiteral("A1"), QStringLiteral("mifare"));
        QVERIFY(card);
        card->inField = inField;
        CardForm form;
        form.setCard(card);
        QCOMPARE(labelText(form, "code"), QStringLiteral("A1"));
        QCOMPARE(labelText(form, "name"), QStringLiteral("Markova"));
        QCOMPARE(labelText(form, "subjectName"), QStringLiteral("Marko"));
        QCOMPARE(labelText(form, "vendorName"), QStringLiteral("Firma"));
        const QDateTime from(QDate(2023, 11, 2), QTime(17, 5, 9));
        QCOMPARE(labelText(form, "validFrom"), from.toString(QStringLiteral("dd. MMMM. yyyy HH:mm")));
        if (QLocale::system().language() == QLocale::C || QLocale::system().language() == QLocale::English)
            QCOMPARE(labelText(form, "validFrom"), QStringLiteral("02. November. 2023 17:05"));
        QCOMPARE(labelText(form, "validTo"), QString());
        QVERIFY(enabled(form, "edit"));
        QVERIFY(enabled(form, "pin"));
        for (const char *name : { "type", "code", "name", "vendorName", "subjectName", "validFrom", "validTo" })
            QCOMPARE(enabled(form, name), inField);
        // The ownerless card has no pin.
        form.setCard(CardModel::instance()->findCard(QStringLiteral("F1"), QStringLiteral("uhf")));
        QVERIFY(!enabled(form, "pin"));
        QCOMPARE(labelText(form, "subjectName"), QStringLiteral("?"));
    }

    // The model lets go of the card the view shows: the card lives on for the view, which empties itself.
    void droppedByModel()
    {
        if (!openFormDatabase(m_database))
            return;
        CardModel *model = CardModel::instance();
        Card *card = model->findCard(QStringLiteral("A1"), QStringLiteral("mifare"));
        QVERIFY(card);
        CardForm form;
        form.setCard(card);
        model->removeId(1);
        QCOMPARE(form.card(), nullptr);
        QCOMPARE(labelText(form, "code"), QString());
        QVERIFY(!enabled(form, "edit"));
        // The model going away empties the view as well.
        Card *other = model->findCard(QStringLiteral("F1"), QStringLiteral("uhf"));
        form.setCard(other);
        ServiceOwner::resetTables();
        QCOMPARE(form.card(), nullptr);
    }

    // A card from no model is held by the view alone until it shows another.
    void cardOfNoModel()
    {
        auto *card = new Card;
        card->setCode(QStringLiteral("Z9"));
        card->registerObserver(this);
        {
            CardForm form;
            form.setCard(card);
            releaseShared(card, static_cast<void *>(this));
            QCOMPARE(labelText(form, "code"), QStringLiteral("Z9"));
        }
        // ASan reports a leak or a double free here if the view's hold is wrong.
    }

    // The editor from the view: its title, and what a cancel after a name change leaves.
    void cancelEditor()
    {
        if (!openFormDatabase(m_database))
            return;
        Card *card = CardModel::instance()->findCard(QStringLiteral("A1"), QStringLiteral("mifare"));
        CardForm form;
        form.setObjectName(QStringLiteral("pogled"));
        form.setCard(card);
        QString title;
        whenShown<CardEditForm>([&title](CardEditForm *editor) {
            title = editor->windowTitle();
            editor->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Nova"));
            editor->findChild<QLineEdit *>(QStringLiteral("code"))->setText(QStringLiteral("B2"));
            // As the focus leaving the field does.
            editor->mapper()->submit();
            QTest::mouseClick(editor->findChild<QToolButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        });
        LogCapture log;
        form.on_edit_clicked();
        QCOMPARE(title, QStringLiteral("Izmjena podataka o kartici"));
        QVERIFY(log.contains(QStringLiteral("\"pogled\" Korisnik odustao od izmjene kartice"), QtWarningMsg));
        QVERIFY(!card->isModified());
        QCOMPARE(card->name(), QStringLiteral("Markova"));
        QCOMPARE(labelText(form, "name"), QStringLiteral("Markova"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM card WHERE id = 1")).toString(),
                 QStringLiteral("Markova"));
        // The card is found by its own code again, not by the one the cancel took back.
        QCOMPARE(CardModel::instance()->findCard(QStringLiteral("A1"), QStringLiteral("mifare")), card);
        QCOMPARE(CardModel::instance()->findCard(QStringLiteral("B2"), QStringLiteral("mifare")), nullptr);
    }

    void saveEditor()
    {
        if (!openFormDatabase(m_database))
            return;
        Card *card = CardModel::instance()->findCard(QStringLiteral("A1"), QStringLiteral("mifare"));
        CardForm form;
        form.setObjectName(QStringLiteral("pogled"));
        form.setCard(card);
        whenShown<CardEditForm>([](CardEditForm *editor) {
            editor->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Nova"));
            QTest::mouseClick(editor->findChild<QToolButton *>(QStringLiteral("save")), Qt::LeftButton);
        });
        LogCapture log;
        form.on_edit_clicked();
        QVERIFY(log.contains(QStringLiteral("\"pogled\" Korisnik izmijenio podatke o kartici"), QtInfoMsg));
        QCOMPARE(labelText(form, "name"), QStringLiteral("Nova"));
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM card WHERE id = 1")).toString(),
                 QStringLiteral("Nova"));
    }
};

QTEST_MAIN(TestCardForm)
#include "tst_cardform.moc"
