/*
 * Checks two message lists that stay on top of other windows, MessagePopupForm and
 * UserMessagesForm, with shared tests whose rows name the class to build. Messages are sent by
 * slot name and read back from the list view's model, so those tests need only a QWidget pointer.
 * The tests on minimising and on message handlers use MessagePopupForm alone. There a handler is
 * put into the shared ObjectModel before the form is made, and cleanup empties that registry
 * afterwards.
 */
#include "core/coremessagehandler.h"
#include "core/messagehandler.h"
#include "gui/messagepopupform.h"
#include "gui/usermessagesform.h"
#include "registry/objectmodel.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

// Reads the model from the top row down, so the result is the same whether or not the view is
// visible or scrolled.
QStringList shown(QWidget *form)
{
    QAbstractItemModel *model = form->findChild<QListView *>(QStringLiteral("listView"))->model();
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i)
        rows.append(model->index(i, 0).data().toString());
    return rows;
}

// The form has no parent, so the caller owns it. Any name other than UserMessagesForm gives a
// MessagePopupForm.
QWidget *makeForm(const QString &className)
{
    if (className == QLatin1String("UserMessagesForm"))
        return new UserMessagesForm;
    return new MessagePopupForm;
}

void send(QWidget *form, const QString &message)
{
    // QWidget has no newMessage, so the slot is reached through the meta-object. A failed QVERIFY
    // returns from this helper only: the failure is recorded, but the calling test runs on.
    QVERIFY(QMetaObject::invokeMethod(form, "newMessage", Q_ARG(QString, message)));
}

} // namespace

// The popup of critical messages and the error list share their list behaviour.
class TestMessagePopupForm : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ObjectModel::instance()->pathMap.clear(); }

    void forms_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("clearText");
        QTest::newRow("popup") << QStringLiteral("MessagePopupForm") << QSize(423, 223) << QStringLiteral("Form")
                               << QStringLiteral("Obriši sve poruke");
        QTest::newRow("user messages") << QStringLiteral("UserMessagesForm") << QSize(408, 214)
                                       << QStringLiteral("Greške") << QStringLiteral("Obriši sve greške");
    }

    void forms()
    {
        QFETCH(QString, className);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QFETCH(QString, clearText);
        QScopedPointer<QWidget> form(makeForm(className));
        QCOMPARE(form->objectName(), className);
        QCOMPARE(form->size(), size);
        QCOMPARE(form->windowTitle(), title);
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("clear"))->text(), clearText);
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("close"))->text(), QStringLiteral("Zatvori"));
        // Building a form must not show it. The first message does that.
        QVERIFY(form->isHidden());
    }

    // Borrows the table above for its class names. Columns that a test doesn't fetch do no harm.
    void newestFirstWithoutRepeats_data() { forms_data(); }

    void newestFirstWithoutRepeats()
    {
        QFETCH(QString, className);
        QScopedPointer<QWidget> form(makeForm(className));
        send(form.data(), QStringLiteral("prva"));
        QVERIFY(form->isVisible());
        send(form.data(), QStringLiteral("druga"));
        // The list reads druga, prva at this point. The repeated message moves to the top instead
        // of being added, which gives prva, druga.
        send(form.data(), QStringLiteral("prva"));
        QCOMPARE(shown(form.data()), QStringList({ QStringLiteral("prva"), QStringLiteral("druga") }));
        // Messages are compared with regard to case, so this one is new and makes a third row.
        send(form.data(), QStringLiteral("Prva"));
        QCOMPARE(shown(form.data()).size(), 3);
    }

    void clearClosesThenEmpties_data() { forms_data(); }

    void clearClosesThenEmpties()
    {
        QFETCH(QString, className);
        QScopedPointer<QWidget> form(makeForm(className));
        send(form.data(), QStringLiteral("a"));
        send(form.data(), QStringLiteral("b"));
        // The clear button hides the form and drops its messages: when c opens it again, a and b
        // are gone.
        form->findChild<QPushButton *>(QStringLiteral("clear"))->click();
        QVERIFY(!form->isVisible());
        send(form.data(), QStringLiteral("c"));
        QVERIFY(form->isVisible());
        QCOMPARE(shown(form.data()), QStringList({ QStringLiteral("c") }));
        // The close button only hides, so c is still in the list when d arrives above it.
        form->findChild<QPushButton *>(QStringLiteral("close"))->click();
        QVERIFY(!form->isVisible());
        send(form.data(), QStringLiteral("d"));
        QCOMPARE(shown(form.data()), QStringList({ QStringLiteral("d"), QStringLiteral("c") }));
    }

    void repeatLeavesMinimised()
    {
        MessagePopupForm form;
        form.newMessage(QStringLiteral("greska"));
        form.showMinimized();
        QVERIFY(form.windowState() & Qt::WindowMinimized);
        // A repeat must not bring back a window that was minimised, nor add a row. Only a new text
        // restores it, as the end of the test shows.
        form.newMessage(QStringLiteral("greska"));
        QVERIFY(form.windowState() & Qt::WindowMinimized);
        QCOMPARE(shown(&form), QStringList({ QStringLiteral("greska") }));
        form.newMessage(QStringLiteral("nova greska"));
        QVERIFY(!(form.windowState() & Qt::WindowMinimized));
        QVERIFY(form.isVisible());
    }

    void followsHandlerOfItsKind_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<bool>("followed");
        QTest::newRow("handler with log file") << QStringLiteral("MessageHandler") << true;
        QTest::newRow("core handler only") << QStringLiteral("CoreMessageHandler") << false;
    }

    void followsHandlerOfItsKind()
    {
        QFETCH(QString, handler);
        QFETCH(bool, followed);
        // The popup attaches to a MessageHandler only. With the base class registered at the same
        // path, it must stay empty and hidden.
        QScopedPointer<CoreMessageHandler> log(handler == QLatin1String("MessageHandler") ? new MessageHandler
                                                                                          : new CoreMessageHandler);
        ObjectModel::instance()->registerObject(QStringLiteral("/log"), log.data());
        MessagePopupForm form;
        // Two equal critical messages make one row, and the warning makes none.
        qCritical() << "Isti kriticni tekst";
        qCritical() << "Isti kriticni tekst";
        qWarning() << "samo upozorenje";
        if (followed)
            QCOMPARE(shown(&form), QStringList({ QStringLiteral("Isti kriticni tekst") }));
        else
            QVERIFY(shown(&form).isEmpty());
        QCOMPARE(form.isVisible(), followed);
    }
};

QTEST_MAIN(TestMessagePopupForm)
#include "tst_messagepopupform.moc"
