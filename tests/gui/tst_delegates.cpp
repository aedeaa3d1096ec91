/*
 * Tests item delegates without a screen comparison. For painting, a cell is drawn into a throwaway
 * image and the checks read the options that the application's style, a recording proxy installed
 * by initTestCase(), was asked to draw. For editing, the tests mostly call the delegate's steps as
 * a view would: createEditor(), setEditorData(), then setModelData(). The recorded options are
 * shared by the whole run and hold just the last drawing, so they must be read right after the
 * paint they belong to.
 */
#include "core/clock.h"
#include "gui/datetimeeditdelegate.h"
#include "gui/decimalnumberdelegate.h"
#include "gui/noeditdelegate.h"
#include "gui/nullsqlrelationaldelegate.h"
#include "gui/progressbardelegate.h"
#include "gui/progressspinboxdelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRelationalTableModel>
#include <QStandardItemModel>
#include <QStyleOptionProgressBar>
#include <QTableView>
#include <QTest>

namespace {

// Keeps the options of the last item and progress bar it drew.
class RecordingStyle : public QProxyStyle
{
public:
    // Records first and then draws as usual, so painting behaves as without it. The copies are
    // kept because the option passed in lives only for the duration of the call. qstyleoption_cast
    // gives null for an option of another type, and then the previous copy stays.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
                lastItem = *item;
        } else if (element == CE_ProgressBar) {
            if (auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option))
                lastBar = *bar;
            // Shows that a bar was drawn at all; lastBar alone could still hold the one from an
            // earlier row.
            ++bars;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // The three fields are mutable because the overridden drawControl() is const.
    mutable QStyleOptionViewItem lastItem;
    mutable QStyleOptionProgressBar lastBar;
    mutable int bars = 0;
};

// The application owns the style once setStyle() has taken it, so nothing here deletes it. The
// pointer is only for reading the records.
RecordingStyle *s_style = nullptr;

// Stands in for the option a view would prepare. The left alignment differs from the right
// alignment decimalPaint expects, so that one has to come from the delegate.
QStyleOptionViewItem cellOption(const QFont &font = QFont())
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 160, 24);
    option.palette = QApplication::palette();
    option.font = font;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.state = QStyle::State_Enabled;
    return option;
}

// The rectangle starts at 0, 0 and the image has its size, so the whole cell is on the image. The
// option names no widget, and a styled delegate then draws with the application's style, the
// recording one.
void paintCell(const QAbstractItemDelegate &delegate, const QModelIndex &index,
               const QStyleOptionViewItem &option = cellOption())
{
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
}

} // namespace

class TestDelegates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        s_style = new RecordingStyle;
        QApplication::setStyle(s_style);
    }

    // Runs after each test, also after a failed one, so the time fixed by timeBar does not leak
    // into the next.
    void cleanup() { Clock::reset(); }

    void noEditOpensNoEditor()
    {
        QStandardItemModel model(1, 2);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("zakljucano")));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("slobodno")));
        QTableView view;
        view.setModel(&model);
        view.setItemDelegateForColumn(0, new NoEditDelegate(&view));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        view.edit(model.index(0, 0));
        // An open editor would be a child of the viewport and the widget of its index, so both are
        // looked at.
        QVERIFY(view.viewport()->findChildren<QLineEdit *>().isEmpty());
        QVERIFY(!view.indexWidget(model.index(0, 0)));

        // The column without it still edits.
        view.edit(model.index(0, 1));
        // The same search finds an editor here, which shows that the empty result above was not
        // just a search in the wrong place.
        QCOMPARE(view.viewport()->findChildren<QLineEdit *>().size(), 1);
    }

    void dateTimeEditor()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QDateTime(QDate(2019, 3, 5), QTime(7, 8, 9)));
        DateTimeEditDelegate delegate;
        QWidget parent;
        const QStyleOptionViewItem option = cellOption();
        QWidget *editor = delegate.createEditor(&parent, option, model.index(0, 0));
        auto *edit = qobject_cast<QDateTimeEdit *>(editor);
        QVERIFY(edit);
        QCOMPARE(edit->parent(), &parent);
        delegate.setEditorData(edit, model.index(0, 0));
        // The format is day first with leading zeros: 5 March 2019, 7:08:09.
        QCOMPARE(edit->text(), QStringLiteral("05.03.2019 07:08:09"));
        delegate.updateEditorGeometry(edit, option, model.index(0, 0));
        QCOMPARE(edit->geometry(), option.rect);

        // Every field differs from the loaded value, so the comparison below cannot pass on the
        // old one.
        edit->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        delegate.setModelData(edit, &model, model.index(0, 0));
        QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toDateTime(),
                 QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    }

    void nullSqlRelational()
    {
        // A named connection leaves the default one alone. The database is in memory and is gone
        // when the connection closes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("delegates"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        {
            // The query and the models live in this inner block, because removeDatabase() needs
            // everything that uses the connection to be gone first.
            QSqlQuery query(db);
            // The city ids 10, 20 and 30 differ from the combo box positions 0, 1 and 2, so a
            // position stored by mistake cannot pass for an id.
            for (const char *statement : { "create table city (id integer primary key, name text)",
                                           "create table person (id integer primary key, name text, city_id integer)",
                                           "insert into city values (10, 'Podgorica'), (20, 'Bar'), (30, 'Kotor')",
                                           "insert into person values (1, 'Ana', 20), (2, 'Marko', null)" })
                QVERIFY2(query.exec(QString::fromLatin1(statement)), statement);

            QSqlRelationalTableModel model(nullptr, db);
            model.setTable(QStringLiteral("person"));
            // A left join keeps Marko, who has no city. The default inner join would drop him, and
            // the model would have one row instead of two.
            model.setJoinMode(QSqlRelationalTableModel::LeftJoin);
            model.setRelation(2, QSqlRelation(QStringLiteral("city"), QStringLiteral("id"), QStringLiteral("name")));
            // Fixes the order the indexes below rely on: Ana in row 0 and Marko in row 1.
            model.setSort(0, Qt::AscendingOrder);
            // Changes stay in the model until submitAll(), so several cells can be edited first
            // and the table is checked once, after the submit.
            model.setEditStrategy(QSqlTableModel::OnManualSubmit);
            QVERIFY(model.select());
            QCOMPARE(model.rowCount(), 2);

            NullSqlRelationalDelegate delegate;
            QWidget parent;
            const QStyleOptionViewItem option = cellOption();

            // A NULL foreign key opens its combo box with nothing chosen.
            const QModelIndex nullCity = model.index(1, 2);
            auto *combo = qobject_cast<QComboBox *>(delegate.createEditor(&parent, option, nullCity));
            QVERIFY(combo);
            QCOMPARE(combo->count(), 3);
            delegate.setEditorData(combo, nullCity);
            QCOMPARE(combo->currentIndex(), -1);

            // The third entry stores the id of the related model's third row.
            combo->setCurrentIndex(2);
            delegate.setModelData(combo, &model, nullCity);
            // Position 2 is Kotor with id 30, and the edit role returns that id.
            QCOMPARE(model.data(nullCity, Qt::EditRole).toInt(), 30);

            // A filled one shows its entry.
            auto *filled = qobject_cast<QComboBox *>(delegate.createEditor(&parent, option, model.index(0, 2)));
            QVERIFY(filled);
            delegate.setEditorData(filled, model.index(0, 2));
            // Ana's key is 20, which the combo box shows as the name of that city.
            QCOMPARE(filled->currentText(), QStringLiteral("Bar"));

            // An emptied line edit stores NULL, not an empty text.
            const QModelIndex name = model.index(0, 1);
            auto *line = qobject_cast<QLineEdit *>(delegate.createEditor(&parent, option, name));
            QVERIFY(line);
            delegate.setEditorData(line, name);
            QCOMPARE(line->text(), QStringLiteral("Ana"));
            line->clear();
            delegate.setModelData(line, &model, name);
            QVERIFY(model.data(name, Qt::EditRole).isNull());

            // A text that is there goes in as typed.
            const QModelIndex other = model.index(1, 1);
            auto *typed = qobject_cast<QLineEdit *>(delegate.createEditor(&parent, option, other));
            typed->setText(QStringLiteral("Mirko"));
            delegate.setModelData(typed, &model, other);

            QVERIFY2(model.submitAll(), qPrintable(model.lastError().text()));
            // Reads the table itself, not the model's copy. "name is null" gives 1 for a real NULL
            // and would give 0 for an empty text.
            QVERIFY(query.exec(QStringLiteral("select id, name is null, name, city_id from person order by id")));
            QVERIFY(query.next());
            QCOMPARE(query.value(1).toInt(), 1);
            // Ana's city was shown in an editor but not stored from it, and must still be 20 after
            // the submit.
            QCOMPARE(query.value(3).toInt(), 20);
            QVERIFY(query.next());
            QCOMPARE(query.value(2).toString(), QStringLiteral("Mirko"));
            QCOMPARE(query.value(3).toInt(), 30);

            // A NULL text cell gives a line edit an empty text.
            QVERIFY(model.select());
            auto *empty = qobject_cast<QLineEdit *>(delegate.createEditor(&parent, option, model.index(0, 1)));
            // With a text already in the editor, the empty result proves that setEditorData()
            // overwrote it; a new line edit would be empty anyway.
            empty->setText(QStringLiteral("staro"));
            delegate.setEditorData(empty, model.index(0, 1));
            QCOMPARE(empty->text(), QString());
        }
        db.close();
        // This variable holds the connection too, so it lets go before the removal.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("delegates"));
    }

    void decimalText_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << 3 << QVariant(2.5) << "2.500";
        QTest::newRow("number text") << 3 << QVariant(QStringLiteral("2.5")) << "2.500";
        // Text that is no number is shown as 0, and so is the empty value further down, each with
        // the decimals asked for.
        QTest::newRow("word") << 3 << QVariant(QStringLiteral("kafa")) << "0.000";
        QTest::newRow("rounded") << 2 << QVariant(1.005e3) << "1005.00";
        // Rounded, not cut: -7.6 with no decimals is -8.
        QTest::newRow("no decimals") << 0 << QVariant(-7.6) << "-8";
        QTest::newRow("empty") << 2 << QVariant() << "0.00";
    }

    void decimalText()
    {
        QFETCH(int, decimals);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        DecimalNumberDelegate delegate;
        // German would write 2,500 with a comma. The expected texts keep the point, so neither the
        // default locale nor the one passed in may have an effect.
        QLocale::setDefault(QLocale(QLocale::German));
        delegate.setDecimalPlaces(decimals);
        QCOMPARE(delegate.displayText(value, QLocale(QLocale::German)), shown);
        QLocale::setDefault(QLocale::c());
    }

    void decimalProperties()
    {
        DecimalNumberDelegate delegate;
        QCOMPARE(delegate.decimalPlaces(), 2);
        QCOMPARE(delegate.bold(), false);
        QSignalSpy places(&delegate, &DecimalNumberDelegate::decimalPlacesChanged);
        QSignalSpy bold(&delegate, &DecimalNumberDelegate::boldChanged);
        // 2 is the initial value and the second 3 changes nothing, so of the three calls one is
        // reported.
        delegate.setDecimalPlaces(2);
        delegate.setDecimalPlaces(3);
        delegate.setDecimalPlaces(3);
        delegate.setBold(false);
        delegate.setBold(true);
        QCOMPARE(places.count(), 1);
        QCOMPARE(bold.count(), 1);
    }

    void decimalPaint_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("fontBold");
        QTest::addColumn<bool>("red");
        QTest::newRow("negative is red") << QVariant(-1) << false << false << true;
        // The threshold set in the test is 0 and includes its own value: 0 is red, 0.5 is already
        // above it.
        QTest::newRow("zero is red") << QVariant(0) << false << false << true;
        QTest::newRow("half is normal") << QVariant(0.5) << false << false << false;
        // The delegate's own bold setting decides, not the font of the cell: a bold font with bold
        // off is drawn at normal weight.
        QTest::newRow("bold font painted normal") << QVariant(4) << false << true << false;
        QTest::newRow("bold") << QVariant(4) << true << false << false;
    }

    void decimalPaint()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, bold);
        QFETCH(bool, fontBold);
        QFETCH(bool, red);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), value);
        DecimalNumberDelegate delegate;
        delegate.setDecimalPlaces(3);
        delegate.setBold(bold);
        delegate.setValueColor(0, Qt::red);
        QFont font;
        font.setBold(fontBold);
        const QStyleOptionViewItem option = cellOption(font);
        paintCell(delegate, model.index(0, 0), option);

        const QStyleOptionViewItem &drawn = s_style->lastItem;
        QCOMPARE(drawn.text, delegate.displayText(value, QLocale()));
        QCOMPARE(drawn.displayAlignment, Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(drawn.font.weight(), bold ? int(QFont::Bold) : int(QFont::Normal));
        const QColor expected = red ? QColor(Qt::red) : option.palette.color(QPalette::Text);
        // The colour must be right in all three groups, as the style picks one by the state of the
        // view. Without a threshold each group keeps its own text colour, so each is compared with
        // its own.
        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            QCOMPARE(drawn.palette.color(group, QPalette::Text),
                     red ? expected : option.palette.color(group, QPalette::Text));
    }

    // Several thresholds: the lowest that applies wins; a value above all keeps the normal colour.
    void decimalThresholds()
    {
        QStandardItemModel model(3, 1);
        model.setData(model.index(0, 0), -5);
        model.setData(model.index(1, 0), 5);
        model.setData(model.index(2, 0), 50);
        DecimalNumberDelegate delegate;
        // Added with the higher threshold first, so the result must follow the values and not the
        // order of the calls. -5 lies under both and takes the colour of 0, 5 is past 0 but under
        // 10 and turns blue, 50 is past both.
        delegate.setValueColor(10, Qt::blue);
        delegate.setValueColor(0, Qt::green);
        delegate.setValueColor(0, Qt::red); // replaces the colour of the same threshold
        const QStyleOptionViewItem option = cellOption();
        paintCell(delegate, model.index(0, 0), option);
        QCOMPARE(s_style->lastItem.palette.color(QPalette::Text), QColor(Qt::red));
        paintCell(delegate, model.index(1, 0), option);
        QCOMPARE(s_style->lastItem.palette.color(QPalette::Text), QColor(Qt::blue));
        paintCell(delegate, model.index(2, 0), option);
        QCOMPARE(s_style->lastItem.palette.color(QPalette::Text), option.palette.color(QPalette::Text));
    }

    void timeBar_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<int>("progress");
        QTest::newRow("just now") << qint64(0) << 0;
        // An hour fills the bar: 1800 of 3600 seconds is 50 percent. Two hours would be 200 and
        // stops at 100.
        QTest::newRow("30 minutes ago") << qint64(1800) << 50;
        QTest::newRow("2 hours ago") << qint64(7200) << 100;
        // A time still to come gives a full bar, not an empty or a negative one.
        QTest::newRow("10 minutes ahead") << qint64(-600) << 100;
        // 100 times this wraps in 32 bits to almost nothing.
        QTest::newRow("497 days ago") << qint64(42949673) << 100;
    }

    void timeBar()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(int, progress);
        const QDateTime now(QDate(2026, 12, 17), QTime(12, 0, 0));
        // A fixed clock makes the elapsed time exact, however long the test takes to reach the
        // paint.
        Clock::setNow(now);
        // A negative count lies in the future: -600 turns 12:00 into 12:10.
        const QDateTime time = now.addSecs(-secondsAgo);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), time);
        ProgressBarDelegate delegate;
        const int before = s_style->bars;
        paintCell(delegate, model.index(0, 0));
        QCOMPARE(s_style->bars, before + 1);
        QCOMPARE(s_style->lastBar.minimum, 0);
        QCOMPARE(s_style->lastBar.maximum, 100);
        // In the longest row 42949673 * 100 is 4294967300, just 4 more than 2^32, so a 32-bit
        // product would leave 4 and an empty bar instead of 100.
        QCOMPARE(s_style->lastBar.progress, progress);
        // The text is the cell's own time, not the time elapsed: the row of 30 minutes ago shows
        // 11:30.
        QCOMPARE(s_style->lastBar.text, time.toString(QStringLiteral("HH:mm")));
        QCOMPARE(s_style->lastBar.rect.size(), cellOption().rect.size());
    }

    void quantityBar_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("maxColumn");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("text");
        // With maxColumn at -1 the bar runs to 100 and the 0.0 in the second column is not used.
        // 3.5 is cut to a progress of 3, while the text keeps the fraction.
        QTest::newRow("fixed maximum") << 3.5 << -1 << 0.0 << 3 << "3.5";
        QTest::newRow("past the maximum") << 250.0 << -1 << 0.0 << 100 << "250";
        // A negative quantity has no bar: progress -1 and no text. A row maximum of 0 gives the
        // same, as there is no share to work out.
        QTest::newRow("negative") << -2.0 << -1 << 0.0 << -1 << "";
        // The maximum comes from column 1 of the same row: 50 of 200 is 25 percent.
        QTest::newRow("row maximum") << 50.0 << 1 << 200.0 << 25 << "50";
        QTest::newRow("zero maximum") << 5.0 << 1 << 0.0 << -1 << "";
        // 1234567 of 1e9 is about 0.12 percent, cut to 0. The text has six significant digits and
        // so changes to the exponent form.
        QTest::newRow("many digits") << 1234567.0 << 1 << 1e9 << 0 << "1.23457e+06";
    }

    void quantityBar()
    {
        QFETCH(double, value);
        QFETCH(int, maxColumn);
        QFETCH(double, maximum);
        QFETCH(int, progress);
        QFETCH(QString, text);
        QStandardItemModel model(1, 2);
        model.setData(model.index(0, 0), value);
        model.setData(model.index(0, 1), maximum);
        ProgressSpinBoxDelegate delegate;
        QCOMPARE(delegate.maxColumn, -1);
        delegate.maxColumn = maxColumn;
        paintCell(delegate, model.index(0, 0));
        QCOMPARE(s_style->lastBar.progress, progress);
        QCOMPARE(s_style->lastBar.text, text);
    }

    void quantityEditor()
    {
        QStandardItemModel model(1, 2);
        model.setData(model.index(0, 0), 7.9);
        model.setData(model.index(0, 1), 40.0);
        ProgressSpinBoxDelegate delegate;
        delegate.maxColumn = 1;
        QWidget parent;
        const QStyleOptionViewItem option = cellOption();
        auto *spin = qobject_cast<QDoubleSpinBox *>(delegate.createEditor(&parent, option, model.index(0, 0)));
        QVERIFY(spin);
        QCOMPARE(spin->hasFrame(), false);
        QCOMPARE(spin->minimum(), 0.0);
        // The upper limit is this row's value in maxColumn, 40.
        QCOMPARE(spin->maximum(), 40.0);
        QCOMPARE(spin->value(), 7.9);
        delegate.setEditorData(spin, model.index(0, 0));
        // createEditor() has already filled in 7.9; setEditorData() then sets the whole part only.
        QCOMPARE(spin->value(), 7.0);
        delegate.updateEditorGeometry(spin, option, model.index(0, 0));
        QCOMPARE(spin->geometry(), option.rect);

        // Typed text counts even before it was confirmed.
        spin->selectAll();
        // The selected text is replaced, so the field reads 12. No Return is pressed and the focus
        // does not move before setModelData() reads it.
        QTest::keyClicks(spin, QStringLiteral("12"));
        delegate.setModelData(spin, &model, model.index(0, 0));
        QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toDouble(), 12.0);
    }
};

QTEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
