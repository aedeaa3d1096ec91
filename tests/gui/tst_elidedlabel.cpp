/*
 * Checks what ElidedLabel paints against what it stores: the drawn text must fit the label, while
 * text() and the tool tip keep it whole. The tests set a text on a label of known width and read
 * back shownText() or the tool tip. Tool tips are asked for by a help event sent straight to the
 * widget, so no mouse or hover delay takes part.
 */
#include "gui/elidedlabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

QString shownToolTip(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &event);
    // The tip's text counts only while a tip is up; a null string means the widget showed none.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// A message line that keeps to its room: a long text is cut short on screen, whole in text() and the tool tip.
class TestElidedLabel : public QObject
{
    Q_OBJECT

private slots:
    void keepsToItsRoom_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("Artikal nije pronadjen") << false;
        QTest::newRow("2,000 characters")
            << QString(2000, QLatin1Char('x')) + QStringLiteral("; Artikal nije pronadjen") << true;
        QTest::newRow("a refused quantity")
            << QStringLiteral("Kolicina 1000000.000 artikla Voda 0.5 l je van granica fiskalnog stampaca (najvise "
                              "99999.999)")
            << true;
    }
    void keepsToItsRoom()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *line = new ElidedLabel(&window);
        line->setAlignment(Qt::AlignCenter);
        layout->addWidget(line);
        auto *buttons = new QHBoxLayout;
        layout->addLayout(buttons);
        window.resize(300, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize before = window.size();
        // Height of the line without text, the floor for its height once a text is set.
        const int empty = line->height();
        line->setText(text);
        // Layout changes arrive as posted events, so they must run before the sizes are compared.
        QApplication::processEvents();

        QCOMPARE(window.size(), before);
        // The minimum must not grow either, or a long text would force the window wider than 300
        // px later on.
        QVERIFY(window.minimumSizeHint().width() <= before.width());
        QVERIFY(line->width() <= before.width());
        QVERIFY(line->height() >= empty);
        QCOMPARE(line->text(), text);
        QCOMPARE(line->isElided(), cut);
        QVERIFY(line->fontMetrics().horizontalAdvance(line->shownText()) <= line->contentsRect().width());
        if (cut) {
            QVERIFY(line->shownText().endsWith(QStringLiteral("…")));
            QCOMPARE(shownToolTip(line), text);
        } else {
            QCOMPARE(line->shownText(), text);
        }
    }
    void oneLine()
    {
        ElidedLabel line;
        // 2000 px leaves room for the whole text, so the only change to see is the line break
        // turned into a blank.
        line.resize(2000, 30);
        line.setText(QStringLiteral("Dokument\nzaključen"));
        QCOMPARE(line.shownText(), QStringLiteral("Dokument zaključen"));
        QVERIFY(line.sizeHint().height() < 2 * line.fontMetrics().lineSpacing());
    }
    void ownToolTipWins()
    {
        ElidedLabel line;
        line.resize(60, 30);
        // 200 letters do not fit in 60 px, so the label has its full text to offer and must still
        // prefer the tip set by the caller.
        line.setText(QString(200, QLatin1Char('x')));
        line.setToolTip(QStringLiteral("Poruka"));
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        QCOMPARE(shownToolTip(&line), QStringLiteral("Poruka"));
    }
};

QTEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
