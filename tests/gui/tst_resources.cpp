/*
 * Loads compiled-in pictures and a style sheet by their resource paths, then applies the sheet to
 * a real form. While the form is shown and drawn, collect() gathers Qt's messages in s_warnings.
 * The message handler and the application style sheet are process-wide, so both are restored
 * before the messages are judged.
 */
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

namespace {

// File-wide because a Qt message handler is a plain function that cannot carry its own data.
QStringList s_warnings;

void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        s_warnings.append(message);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The pictures the forms name and the touch style sheet are compiled in and usable.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void images_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : { ":/RES/home.png", ":/RES/off.png", ":/RES/People.png", ":/RES/Erase.png",
                                  ":/RES/Cancel.png", ":/RES/log.png", ":/barrier.png" })
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void images()
    {
        QFETCH(QString, path);
        const QImage image(path);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 32 && image.height() >= 32);
        // Looks at the image format, not at whether some pixel is really transparent.
        QVERIFY(image.hasAlphaChannel());
    }

    void styleSheetApplies()
    {
        const QString sheet = readText(QStringLiteral(":/style/pos.qss"));
        QVERIFY(!sheet.isEmpty());
        // The capture is the bare text between the parentheses: "url(:/a.png)" gives ":/a.png".
        const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        for (auto match = url.globalMatch(sheet); match.hasNext();) {
            const QString path = match.next().captured(1);
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }

        s_warnings.clear();
        // Installed before the sheet is set, to catch parse messages, and kept through show and
        // grab, since styling problems can also surface while widgets are polished or painted.
        QtMessageHandler previous = qInstallMessageHandler(collect);
        qApp->setStyleSheet(sheet);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *spin = new QSpinBox;
        layout->addWidget(spin);
        layout->addWidget(new QPushButton(QStringLiteral("Naplata")));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage picture = form.grab().toImage();
        qInstallMessageHandler(previous);
        qApp->setStyleSheet(QString());

        // Only messages containing "style" fail the test, but a failure prints the whole list.
        QVERIFY2(s_warnings.filter(QStringLiteral("style")).isEmpty(), qPrintable(s_warnings.join('\n')));
        QVERIFY(!picture.isNull());
        // Touch-sized controls.
        QVERIFY(spin->height() >= 30);
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
