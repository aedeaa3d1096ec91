#include "gui/resourceicon.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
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
        // Read on demand, it answers as the icon made from the file: no picture, sizes.
        QCOMPARE(Gui::resourceIcon(path).isNull(), made.isNull());
        QCOMPARE(icon.availableSizes(), made.availableSizes());
        // Asked again, the same icon: the picture is not read a second time.
        QCOMPARE(Gui::resourceIcon(path).cacheKey(), icon.cacheKey());
    }

    // Not read yet, an icon is not null, as an icon made from the file is not, even for a missing file.
    void nullBeforeRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("null");
        QTest::newRow("png") << QStringLiteral(":/RES/Wallet.png") << false;
        QTest::newRow("missing") << QStringLiteral(":/RES/no-such-picture-either.png") << false;
    }
    void nullBeforeRead()
    {
        QFETCH(QString, path);
        QFETCH(bool, null);
        QCOMPARE(Gui::resourceIcon(path).isNull(), null);
        QCOMPARE(QIcon(path).isNull(), null);
    }

    // A copy that is given another picture leaves the shared icon as it was.
    void copyTakesItsOwnPicture()
    {
        const QIcon shared = Gui::resourceIcon(QStringLiteral(":/RES/Apply.png"));
        QIcon copy = shared;
        QPixmap red(QSize(8, 8));
        red.fill(Qt::red);
        copy.addPixmap(red);
        QVERIFY(copy.availableSizes().contains(QSize(8, 8)));
        QVERIFY(!shared.availableSizes().contains(QSize(8, 8)));
        QCOMPARE(shared.pixmap(QSize(32, 32)).toImage(),
                 QIcon(QStringLiteral(":/RES/Apply.png")).pixmap(QSize(32, 32)).toImage());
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
