/*
 * Exports small models through ExportTableView to real .xlsx files and reads them back as raw XML,
 * so the expectations rest on what is stored in the file. A file name handler stands in for the
 * save dialog: a test names the target with answerWith() and calls exportData(), then readCells()
 * unpacks the sheet and its shared strings with the unzip program. The handler is static state of
 * the view class, set before the first test and cleared after the last. Model row 0 lands in sheet
 * row 2, below the header.
 */
#include "gui/exporttableview.h"

#include "logcapture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One cell of a written sheet: its type attribute and its value, shared strings resolved.
struct Cell
{
    QString type;
    QString value;
};

// Runs unzip -p, which prints one archive member to standard output. A program that cannot start,
// takes over 30 seconds or ends with a nonzero code gives an empty array, which the XML loops
// below treat as a document without elements.
QByteArray unzipMember(const QString &file, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), file, member });
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return QByteArray();
    return unzip.readAllStandardOutput();
}

QStringList sharedStrings(const QString &file)
{
    QStringList strings;
    QXmlStreamReader xml(unzipMember(file, QStringLiteral("xl/sharedStrings.xml")));
    // Collects the t elements in document order, so a list index equals the index a cell refers
    // to. This holds while each shared string is one plain t; a string split into formatted runs
    // would shift the later ones.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            strings.append(xml.readElementText());
    }
    return strings;
}

// Cells by reference ("A1", "B2" ...).
QMap<QString, Cell> readCells(const QString &file)
{
    const QStringList strings = sharedStrings(file);
    QMap<QString, Cell> cells;
    QXmlStreamReader xml(unzipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Names the c element last opened; the v that follows is its child and belongs to that cell.
    QString reference;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            reference = xml.attributes().value(QLatin1String("r")).toString();
            // The entry is made here, before a value is seen, so a cell written without a v
            // element still counts among the keys.
            cells[reference].type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == QLatin1String("v")) {
            Cell &cell = cells[reference];
            cell.value = xml.readElementText();
            // For type s the v element holds an index, 0 being the first shared string. An index
            // outside the list gives an empty value.
            if (cell.type == QLatin1String("s"))
                cell.value = strings.value(cell.value.toInt());
        }
    }
    return cells;
}

} // namespace

class TestExportTableView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Path the handler returns in place of the user's choice; empty stands for a cancelled dialog.
    QString m_answer;
    // Parent name, caption, suggested path and filter of the last request, in this order.
    QStringList m_asked;

    // Call before exportData(). It also clears the last request, so that an earlier one cannot
    // satisfy a check.
    void answerWith(const QString &path)
    {
        m_answer = path;
        m_asked.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(), "unzip is not installed");
        // The handler captures this and is not tied to one view, so cleanupTestCase() must clear
        // it before the test object goes away.
        ExportTableView::setFileNameHandler(
            [this](QWidget *parent, const QString &caption, const QString &suggested, const QString &filter) {
                m_asked = QStringList { parent ? parent->objectName() : QString(), caption, suggested, filter };
                return m_answer;
            });
    }

    void cleanupTestCase() { ExportTableView::setFileNameHandler({}); }

    void saveNameSuggestsFile()
    {
        ExportTableView view;
        view.setObjectName(QStringLiteral("pregled"));
        QCOMPARE(view.saveName(), QStringLiteral("export"));
        QSignalSpy changed(&view, &ExportTableView::saveNameChanged);
        view.setSaveName(QStringLiteral("report"));
        // The same name again must not signal, hence one change for two calls.
        view.setSaveName(QStringLiteral("report"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("report"));

        answerWith(QString()); // cancelled
        QStandardItemModel model(1, 1);
        view.setModel(&model);
        // The suggested path points to the current folder, so a file written there despite the
        // cancel would show up in the second listing.
        const QStringList before = QDir().entryList(QDir::Files);
        view.exportData();
        QCOMPARE(m_asked,
                 QStringList({ QStringLiteral("pregled"), QStringLiteral("Save File"), QStringLiteral("./report.xlsx"),
                               QStringLiteral("Excel (*.xlsx)") }));
        QCOMPARE(QDir().entryList(QDir::Files), before);
    }

    void cellTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<QString>("stored");
        // A numeric cell stores the value and not the typed text: 1e3 becomes 1000 and 0012
        // becomes 12.
        QTest::newRow("decimal") << "12.5" << true << "12.5";
        QTest::newRow("negative") << "-3" << true << "-3";
        QTest::newRow("blanks around") << " 7 " << true << "7";
        QTest::newRow("exponent") << "1e3" << true << "1000";
        QTest::newRow("leading zeros") << "0012" << true << "12";
        QTest::newRow("decimal comma") << "12,5" << false << "12,5";
        QTest::newRow("grouped thousands") << "1,234.5" << false << "1,234.5";
        QTest::newRow("word") << "Kafa" << false << "Kafa";
        QTest::newRow("date") << "17.12.2026" << false << "17.12.2026";
        QTest::newRow("infinite") << "inf" << false << "inf";
        QTest::newRow("not a number") << "nan" << false << "nan";
        QTest::newRow("letters beyond ascii") << "Čaša šećera" << false << "Čaša šećera";
    }

    // One sheet "Sheet" by "me": text header cells, body cells typed by their text.
    void cellTypes()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(QString, stored);

        QStandardItemModel model(1, 2);
        // A header that looks like a number must still be stored as text, as the A1 checks below
        // expect.
        model.setHorizontalHeaderLabels({ QStringLiteral("2018"), QStringLiteral("Naziv") });
        model.setItem(0, 0, new QStandardItem(text));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("kraj")));
        ExportTableView view;
        view.setModel(&model);
        const QString path = m_dir.filePath(QStringLiteral("cells.xlsx"));
        // The data rows share one path; with an old file left there, a failed save would go
        // unnoticed and the previous row's cells would be read.
        QFile::remove(path);
        answerWith(path);
        view.exportData();

        const QMap<QString, Cell> cells = readCells(path);
        QCOMPARE(cells.value(QStringLiteral("A1")).type, QStringLiteral("s"));
        QCOMPARE(cells.value(QStringLiteral("A1")).value, QStringLiteral("2018"));
        QCOMPARE(cells.value(QStringLiteral("B1")).value, QStringLiteral("Naziv"));
        // A number cell carries no t attribute. A missing cell gives the same empty type, so the
        // value check that follows is what proves A2 was written.
        QCOMPARE(cells.value(QStringLiteral("A2")).type, number ? QString() : QStringLiteral("s"));
        QCOMPARE(cells.value(QStringLiteral("A2")).value, stored);
        QCOMPARE(cells.value(QStringLiteral("B2")).value, QStringLiteral("kraj"));

        const QByteArray core = unzipMember(path, QStringLiteral("docProps/core.xml"));
        QVERIFY(core.contains("<dc:creator>me</dc:creator>"));
        QVERIFY(core.contains("<cp:lastModifiedBy>me</cp:lastModifiedBy>"));
        const QByteArray workbook = unzipMember(path, QStringLiteral("xl/workbook.xml"));
        QCOMPARE(workbook.count("<sheet "), 1);
        QVERIFY(workbook.contains("<sheet name=\"Sheet\""));
    }

    // An empty text leaves its cell blank; the next cell still lands in its own column.
    void emptyText()
    {
        QStandardItemModel model(1, 2);
        model.setItem(0, 0, new QStandardItem(QString()));
        model.setItem(0, 1, new QStandardItem(QStringLiteral("5")));
        ExportTableView view;
        view.setModel(&model);
        const QString path = m_dir.filePath(QStringLiteral("empty-text.xlsx"));
        answerWith(path);
        view.exportData();
        const QMap<QString, Cell> cells = readCells(path);
        // Holds for a cell without a value as well as for no cell at all.
        QVERIFY(cells.value(QStringLiteral("A2")).value.isEmpty());
        QCOMPARE(cells.value(QStringLiteral("B2")).type, QString());
        QCOMPARE(cells.value(QStringLiteral("B2")).value, QStringLiteral("5"));
    }

    void headerOnlyWithoutRows()
    {
        QStandardItemModel model(0, 2);
        model.setHorizontalHeaderLabels({ QStringLiteral("Naziv"), QStringLiteral("Iznos") });
        ExportTableView view;
        view.setModel(&model);
        const QString path = m_dir.filePath(QStringLiteral("header.xlsx"));
        answerWith(path);
        view.exportData();
        const QMap<QString, Cell> cells = readCells(path);
        // The keys are compared exactly: a stray cell in row 2, even a blank one, would fail here.
        QCOMPARE(cells.keys(), QStringList({ QStringLiteral("A1"), QStringLiteral("B1") }));
        QCOMPARE(cells.value(QStringLiteral("B1")).value, QStringLiteral("Iznos"));
    }

    // A file that cannot be written is logged with its path.
    void failedSaveIsLogged()
    {
        QStandardItemModel model(1, 1);
        ExportTableView view;
        view.setObjectName(QStringLiteral("pregled"));
        view.setModel(&model);
        // The parent folders do not exist, so the file cannot be created whatever rights the test
        // runs with.
        const QString path = m_dir.filePath(QStringLiteral("missing/folder/out.xlsx"));
        answerWith(path);
        LogCapture log;
        view.exportData();
        QVERIFY(!QFile::exists(path));
        // The path must appear in exactly one critical message; the object name checked next tells
        // which table failed.
        QCOMPARE(log.count(path, QtCriticalMsg), 1);
        QVERIFY(log.contains(QStringLiteral("pregled"), QtCriticalMsg));
    }
};

QTEST_MAIN(TestExportTableView)
#include "tst_exporttableview.moc"
