/*
 * Scans the program's sources, forms and style sheets for picture paths in the resource system,
 * then checks each one against the resources compiled into the test. The scan yields a map from
 * path to a file naming it, and the data function turns each entry into a row. A literal path must
 * exist as it stands, while one with a placeholder needs at least one matching file in its folder.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Every picture the sources and style sheets name by resource path (":/…"), with the first file naming it.
QMap<QString, QString> namedPictures()
{
    QMap<QString, QString> found;
    // The capture leaves out the colon, so ":/RES/Basket.png" is kept as "/RES/Basket.png"; the
    // checks put the colon back.
    const QRegularExpression path(QStringLiteral(":(/[^\"'()<>\\s]+\\.(?:png|svg|jpg|jpeg|bmp|gif|ico))"),
                                  QRegularExpression::CaseInsensitiveOption);
    const QDir root(QStringLiteral(KASA_SOURCE_DIR));
    for (const QString &folder : { QStringLiteral("src"), QStringLiteral("resources/style") }) {
        QDirIterator files(
            root.filePath(folder),
            { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"), QStringLiteral("*.qss") },
            QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto match = path.globalMatch(text);
            while (match.hasNext()) {
                const QString named = match.next().captured(1);
                // One row per path: later files naming the same picture are not recorded.
                if (!found.contains(named))
                    found.insert(named, root.relativeFilePath(file.fileName()));
            }
        }
    }
    return found;
}

} // namespace

class TestResourceFiles : public QObject
{
    Q_OBJECT

private slots:
    // A picture named in the code and missing from the resources leaves a button or menu entry without its icon.
    void namedPictureIsAResource_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("source");
        const QMap<QString, QString> pictures = namedPictures();
        // Without this an empty scan, say from a wrong source folder, would give no rows to fail.
        QVERIFY2(pictures.contains(QStringLiteral("/RES/Basket.png")), "the scan found none of the known pictures");
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
    }
    void namedPictureIsAResource()
    {
        QFETCH(QString, path);
        QFETCH(QString, source);
        if (!path.contains(QLatin1Char('%'))) {
            QVERIFY2(QFile::exists(QLatin1Char(':') + path), qPrintable(source + QStringLiteral(" names :") + path));
            return;
        }
        // A name the code fills in (":/color/%1_%2.png"): its folder holds pictures of that form.
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        QString pattern = QRegularExpression::escape(path.mid(slash + 1));
        // Escaping has put a backslash before each percent sign, so it is taken out with the
        // placeholder: "%1_%2.png" becomes "\%1_%2\.png" after escaping, where the second
        // placeholder's backslash shows too, and ends as "[^/]+_[^/]+\.png".
        pattern.replace(QRegularExpression(QStringLiteral("\\\\?%\\d")), QStringLiteral("[^/]+"));
        const QRegularExpression form(QRegularExpression::anchoredPattern(pattern));
        // A missing folder lists nothing, so the check below fails for it too.
        const QStringList entries = QDir(QLatin1Char(':') + path.left(slash)).entryList(QDir::Files);
        QVERIFY2(std::any_of(entries.cbegin(), entries.cend(),
                             [&](const QString &name) { return form.match(name).hasMatch(); }),
                 qPrintable(source + QStringLiteral(" names :") + path));
    }
};

QTEST_MAIN(TestResourceFiles)
#include "tst_resourcefiles.moc"
