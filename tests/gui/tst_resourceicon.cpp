#include "gui/resourceicon.h"

#include <QApplication>
#include <QImage>
#include <QTest>

// Icons of compiled-in pictures are made once per path and show the picture the path names.
class TestResourceIcon : public QObject
{
    Q_OBJECT

private slots:
    void showsThePictureOfItsPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("picture");
        QTest::newRow("png") << QStringLiteral(":/RES/city.png") << true;
        QTest::newRow("svg") << QStringLiteral(":/country/me.svg") << true;
        QTest::newRow("missing") << QStringLiteral(":/RES/no-such-picture.png") << false;
    }
    void showsThePictureOfItsPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        const QIcon icon = Gui::resourceIcon(path);
        const QIcon made(path);
        const QImage shown = icon.pixmap(QSize(32, 32)).toImage();
        QCOMPARE(shown.isNull(), !picture);
        QCOMPARE(shown, made.pixmap(QSize(32, 32)).toImage());
        // Asked again, the same icon: the picture is not read a second time.
        QCOMPARE(Gui::resourceIcon(path).cacheKey(), icon.cacheKey());
    }

    void pathsKeepTheirOwnIcons()
    {
        const QIcon city = Gui::resourceIcon(QStringLiteral(":/RES/city.png"));
        const QIcon flag = Gui::resourceIcon(QStringLiteral(":/country/me.svg"));
        QVERIFY(city.cacheKey() != flag.cacheKey());
        QCOMPARE(Gui::resourceIcon(QStringLiteral(":/RES/city.png")).pixmap(QSize(16, 16)).toImage(),
                 QIcon(QStringLiteral(":/RES/city.png")).pixmap(QSize(16, 16)).toImage());
    }
};

QTEST_MAIN(TestResourceIcon)
#include "tst_resourceicon.moc"
