/*
 * Builds the payment wizard and checks it from outside, through its child widgets. The first test
 * reads the static set-up: page order, texts, models and focus rules. The other two show the
 * window and drive it with simulated clicks and keys, reading the result from the page stack, the
 * terminal list and the debug log. The lists behind the views are shared models, so they are
 * installed before each test and reset after it.
 */
#include "../documents/paymentlists.h"
#include "logcapture.h"
#include "sale/paymentwizardform.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

// The payment wizard: its widgets, moving between the pages and the keys of the reference field.
class TestPaymentWizardForm : public QObject
{
    Q_OBJECT

private:
    // Looks a child up by object name and type together, so a widget with the right name but
    // another class also counts as missing. A miss is logged and returned as null, which callers
    // check themselves: QVERIFY returns without a value and so cannot be used in a function that
    // returns a pointer.
    template<typename T> static T *child(QWidget &form, const char *name)
    {
        T *found = form.findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning() << "no widget" << name;
        return found;
    }

private slots:
    void init() { installPaymentLists(); }
    void cleanup()
    {
        resetDocumentLists();
        resetCatalogue();
    }

    void widgets()
    {
        PaymentWizardForm form;
        QCOMPARE(form.objectName(), QStringLiteral("PaymentWizardForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        auto *pages = child<QStackedWidget>(form, "stackedWidget");
        QVERIFY(pages);
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("setType"));
        QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("setTerminal"));
        QCOMPARE(pages->widget(2)->objectName(), QStringLiteral("setAmount"));

        const QList<QPair<const char *, const char *>> labels {
            { "label_2", "Odaberite način plaćanja" },
            { "label_3", "Odaberite banku/terminal (za plaćanja karticom)" },
            { "label", "referenca" },
            { "label_4", "Vrsta plaćanja" },
            { "label_6", "Potreban iznos" },
            { "label_7", "Uplaćeno" },
            { "label_8", "Kusur" },
        };
        for (const auto &label : labels) {
            QLabel *widget = child<QLabel>(form, label.first);
            QVERIFY2(widget, label.first);
            // The label texts hold letters outside ASCII, such as those in "plaćanja", so they are
            // decoded as UTF-8. The button texts further down are plain ASCII, and Latin-1 is
            // enough for them.
            QCOMPARE(widget->text(), QString::fromUtf8(label.second));
        }

        auto *types = child<QListView>(form, "type");
        QVERIFY(types);
        QCOMPARE(types->model(), PaymentTypeModel::instance());
        QCOMPARE(types->modelColumn(), 1);
        QCOMPARE(types->iconSize(), QSize(48, 48));
        QCOMPARE(types->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(types->tabKeyNavigation());
        // Reads row 2 through the view's own column, which ties column 1 to the name the user sees
        // and not just to a number.
        QCOMPARE(types->model()->data(types->model()->index(2, types->modelColumn())).toString(),
                 QStringLiteral("Kartica"));

        auto *terminals = child<QListView>(form, "terminal");
        QVERIFY(terminals);
        QCOMPARE(terminals->model(), PaymentTerminalModel::instance());
        QCOMPARE(terminals->modelColumn(), 1);
        QCOMPARE(terminals->iconSize(), QSize(16, 16));
        QCOMPARE(terminals->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(terminals->tabKeyNavigation());
        // The list takes no focus, so the keyboard can stay in the reference field, whose Up and
        // Down keys move the selection here.
        QCOMPARE(terminals->focusPolicy(), Qt::NoFocus);

        QVERIFY(form.findChild<QLayout *>(QStringLiteral("referencaHL")));
        auto *reference = child<QLineEdit>(form, "reference");
        QVERIFY(reference);
        QCOMPARE(reference->placeholderText(), QStringLiteral("Poslednje 4 cifre sa kartice"));
        for (const char *name : { "lineEdit_3", "lineEdit_4" }) {
            auto *field = child<QLineEdit>(form, name);
            // The && chain stops at a null field before it is dereferenced, and the message names
            // the field that failed.
            QVERIFY2(field && field->isReadOnly() && field->focusPolicy() == Qt::NoFocus, name);
        }
        auto *paid = child<QLineEdit>(form, "lineEdit_2");
        QVERIFY(paid && !paid->isReadOnly());

        const QList<QPair<const char *, const char *>> buttons { { "back", "Nazad" }, { "next", "Potvrdi" } };
        for (const auto &button : buttons) {
            auto *widget = child<QPushButton>(form, button.first);
            QVERIFY2(widget, button.first);
            QCOMPARE(widget->text(), QString::fromLatin1(button.second));
            QCOMPARE(widget->iconSize(), QSize(48, 48));
            QVERIFY(!widget->icon().isNull());
        }
    }

    void buttonsMoveBetweenThePages()
    {
        PaymentWizardForm form;
        auto *pages = child<QStackedWidget>(form, "stackedWidget");
        auto *back = child<QPushButton>(form, "back");
        auto *next = child<QPushButton>(form, "next");
        QVERIFY(pages && back && next);
        form.show();
        // Clicks and focus need a window that is really on screen, so the test waits for it before
        // sending events.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Back on the first page has nowhere to go and must not wrap round to the last one.
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 0);
        QStringList visited;
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(next, Qt::LeftButton);
            visited.append(pages->currentWidget()->objectName());
        }
        // From page 0 the clicks lead to page 1, then page 2, and the third one stays on page 2.
        QCOMPARE(visited, QStringList({ "setTerminal", "setAmount", "setAmount" }));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 1);
        // From page 1 the first click reaches page 0 and the second must leave it there.
        QTest::mouseClick(back, Qt::LeftButton);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 0);
    }

    void referenceKeysMoveTheTerminals()
    {
        PaymentWizardForm form;
        auto *pages = child<QStackedWidget>(form, "stackedWidget");
        auto *terminals = child<QListView>(form, "terminal");
        auto *reference = child<QLineEdit>(form, "reference");
        QVERIFY(pages && terminals && reference);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(child<QPushButton>(form, "next"), Qt::LeftButton);
        QCOMPARE(pages->currentIndex(), 1);
        reference->setFocus();
        QTest::keyClicks(reference, QStringLiteral("12"));
        // Gives the row when exactly one is selected, otherwise a negative number that tells how
        // many were: none gives -1, two give -3. A wrong selection thus cannot pass for a row.
        const auto selected = [terminals]() {
            const QModelIndexList rows = terminals->selectionModel()->selectedRows();
            return rows.size() == 1 ? rows.first().row() : -rows.size() - 1;
        };
        // Capturing starts after "12" is typed, so the counts below cover only the keys sent from
        // here on.
        LogCapture log;
        // With nothing selected yet, the first Down picks row 0; two more reach row 2, and Up goes
        // back to row 1.
        QTest::keyClick(reference, Qt::Key_Down);
        QCOMPARE(selected(), 0);
        QTest::keyClick(reference, Qt::Key_Down);
        QTest::keyClick(reference, Qt::Key_Down);
        QCOMPARE(selected(), 2);
        QTest::keyClick(reference, Qt::Key_Up);
        QCOMPARE(selected(), 1);
        // The current index has to move along with the selection, as the two are separate states
        // of a view.
        QCOMPARE(terminals->currentIndex().data().toString(), QStringLiteral("NLB POS"));
        QCOMPARE(log.count(QStringLiteral("lineEdit -> Qt::Key_Down"), QtDebugMsg), 3);
        QCOMPARE(log.count(QStringLiteral("lineEdit -> Qt::Key_Up"), QtDebugMsg), 1);
        // The field keeps its text and its cursor; other keys are typed as usual.
        QCOMPARE(reference->text(), QStringLiteral("12"));
        QCOMPARE(reference->cursorPosition(), 2);
        QTest::keyClick(reference, Qt::Key_Left);
        QCOMPARE(reference->cursorPosition(), 1);
        // Left has put the cursor between 1 and 2, so the 3 lands there and the text becomes 132.
        QTest::keyClicks(reference, QStringLiteral("3"));
        QCOMPARE(reference->text(), QStringLiteral("132"));
        // Three Down and one Up make four; Left and the typed digit add no message of this kind.
        QCOMPARE(log.count(QStringLiteral("lineEdit ->")), 4);

        // Return in the reference field moves on to the amount page, and the chosen terminal stays
        // selected.
        QTest::keyClick(reference, Qt::Key_Return);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("setAmount"));
        QCOMPARE(selected(), 1);
    }
};

// QTEST_MAIN creates a QApplication when Qt Widgets is linked in, which the form needs before it
// can be built.
QTEST_MAIN(TestPaymentWizardForm)
#include "tst_paymentwizardform.moc"
