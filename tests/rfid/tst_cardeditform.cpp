#include "documents/card.h"
#include "documents/cardmodel.h"
#include "formfixture.h"
#include "gui/modelcombobox.h"
#include "logcapture.h"
#include "readerdatabase.h"
#include "rfid/cardeditform.h"
#include "testdatabase.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTest>

namespace {

Card *cardOf(const char *code, const char *type)
{
    return CardModel::instance()->findCard(QLatin1String(code), QLatin1String(type));
}

template<class T> T *child(const QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

} // namespace

// The card editor: bound to the card's row, where the focus starts, the issuer list, the owner picked from
// the completer, saving and its failure, a card it cannot bind.
class TestCardEditForm : public QObject
{
    Q_OBJECT

private:
    ReaderDatabase m_database;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("kasa.*.debug=true")); }
    void cleanup() { m_database.close(); }

    // Bound to the card's row; an owned card starts in its name, an ownerless one in the owner field, with the
    // first issuer picked for a card without one.
    void bind_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("owned") << QStringLiteral("A1") << QStringLiteral("mifare") << QStringLiteral("name")
                               << QStringLiteral("Firma");
        QTest::newRow("ownerless") << QStringLiteral("F1") << QStringLiteral("uhf") << QStringLiteral("subject")
                                   << QStringLiteral("Firma");
    }
    void bind()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(QString, focus);
        QFETCH(QString, vendor);
        if (!openFormDatabase(m_database))
            return;
        Card *card = CardModel::instance()->findCard(code, type);
        QVERIFY(card);
        CardEditForm editor;
        QCOMPARE(editor.objectName(), QStringLiteral("CardEditForm"));
        editor.setCard(card);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(child<QLineEdit>(editor, "code")->text(), code);
        QCOMPARE(child<QLineEdit>(editor, "type")->text(), type);
        QCOMPARE(child<ModelComboBox>(editor, "vendor")->currentText(), vendor);
        QWidget *focused = editor.focusWidget();
        QVERIFY(focused);
        QVERIFY2(focused->objectName() == focus || focused->parentWidget()->objectName() == focus,
                 qPrintable(focused->objectName()));
        if (focus == QLatin1String("name"))
            QCOMPARE(child<QLineEdit>(editor, "name")->selectedText(), card->name());
        editor.hide();
    }

    // Issuers are the subjects whose type contains "vendor" in any case.
    void issuers()
    {
        if (!openFormDatabase(m_database))
            return;
        CardEditForm editor;
        auto *vendor = child<ModelComboBox>(editor, "vendor");
        QCOMPARE(vendor->count(), 2);
        QCOMPARE(vendor->itemText(0), QStringLiteral("Firma"));
        QCOMPARE(vendor->itemText(1), QStringLiteral("Druga firma"));
        LogCapture log;
        editor.vendorActivated(1);
        QVERIFY(log.contains(QStringLiteral("Vendor activated  1 3"), QtDebugMsg));
    }

    // The owner picked in the completer's pop-up becomes the card's at once; an index of nothing takes it away.
    void ownerFromCompleter()
    {
        if (!openFormDatabase(m_database))
            return;
        Card *card = cardOf("F1", "uhf");
        CardEditForm editor;
        editor.setObjectName(QStringLiteral("editor"));
        editor.setCard(card);
        QCompleter *completer = child<ModelComboBox>(editor, "subject")->completer();
        QVERIFY(completer);
        completer->setCompletionPrefix(QStringLiteral("ARK"));
        QCOMPARE(completer->completionCount(), 1);
        LogCapture log;
        editor.subjectActivated(completer->completionModel()->index(0, 0));
        QCOMPARE(card->subjectId(), 2);
        QVERIFY(card->isModified());
        QVERIFY(log.contains(QStringLiteral("\"editor\" Selected subject 2"), QtDebugMsg));
        editor.subjectActivated(QModelIndex());
        QCOMPARE(card->subjectId(), 0);
        QVERIFY(log.contains(QStringLiteral("\"editor\" Error subjectActivated"), QtWarningMsg));
        card->revert();
    }

    // Saved: the changed name is stored and an open end stays open.
    void save()
    {
        if (!openFormDatabase(m_database))
            return;
        Card *card = cardOf("F1", "uhf");
        CardEditForm editor;
        editor.setObjectName(QStringLiteral("editor"));
        editor.setCard(card);
        editor.show();
        child<QLineEdit>(editor, "name")->setText(QStringLiteral("Plava"));
        LogCapture log;
        editor.on_save_clicked();
        QVERIFY(log.contains(QStringLiteral("\"editor\" Sacuvane izmjene na kartici"), QtDebugMsg));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(!editor.isVisible());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT name FROM card WHERE id = 2")).toString(),
                 QStringLiteral("Plava"));
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT valid_until FROM card WHERE id = 2")).isNull());
        QVERIFY(TestDatabase::value(QStringLiteral("SELECT valid_from FROM card WHERE id = 2")).isNull());
        QCOMPARE(TestDatabase::value(QStringLiteral("SELECT vendor_id FROM card WHERE id = 2")).toInt(), 1);
    }

    // A save the database refuses keeps the dialog open with the operator's input.
    void failedSave()
    {
        if (!openFormDatabase(m_database))
            return;
        Card *card = cardOf("A1", "mifare");
        CardEditForm editor;
        editor.setObjectName(QStringLiteral("editor"));
        editor.setCard(card);
        editor.show();
        child<QLineEdit>(editor, "name")->setText(QStringLiteral("Nova"));
        QVERIFY(TestDatabase::exec(QStringLiteral("ALTER TABLE card RENAME TO card_gone")));
        LogCapture log;
        editor.on_save_clicked();
        QVERIFY(log.contains(QStringLiteral("\"editor\" Greska cuvanja kartice"), QtCriticalMsg));
        QVERIFY(editor.isVisible());
        QCOMPARE(child<QLineEdit>(editor, "name")->text(), QStringLiteral("Nova"));
        editor.on_cancel_clicked();
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        card->revert();
    }

    // A card the model does not hold: the editor says so and stays unbound.
    void cardOutsideTheModel()
    {
        if (!openFormDatabase(m_database))
            return;
        Card card;
        card.setName(QStringLiteral("Nesacuvana"));
        card.setCode(QStringLiteral("N1"));
        card.registerObserver(this);
        CardEditForm editor;
        editor.setObjectName(QStringLiteral("editor"));
        LogCapture log;
        editor.setCard(&card);
        QVERIFY(log.contains(QStringLiteral("\"editor\" Invalid index for card \"Nesacuvana\""), QtCriticalMsg));
        QCOMPARE(editor.mapper()->currentIndex(), -1);
        QCOMPARE(child<QLineEdit>(editor, "code")->text(), QString());
        editor.setCard(nullptr);
        card.unregisterObserver(this);
    }

    // The model drops the card being edited: the editor lets go of its row.
    void droppedByModel()
    {
        if (!openFormDatabase(m_database))
            return;
        Card *card = cardOf("A1", "mifare");
        CardEditForm editor;
        editor.setCard(card);
        QCOMPARE(editor.mapper()->currentIndex(), 0);
        CardModel::instance()->removeId(1);
        QCOMPARE(editor.card(), nullptr);
        QCOMPARE(editor.mapper()->currentIndex(), -1);
    }
};

QTEST_MAIN(TestCardEditForm)
#include "tst_cardeditform.moc"
