/*
 * Checks that a sound effect object can be made through its meta-object, signals a repeated file
 * path once, and logs a play message for the error sound but not for the success sound.
 */
#include "gui/soundeffect.h"

#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

class TestSoundEffect : public QObject
{
    Q_OBJECT

private slots:
    void creatableByClassName()
    {
        // newInstance returns null unless the constructor is invokable; the cast check then ends
        // the test before made is used.
        QObject *made = SoundEffect::staticMetaObject.newInstance();
        QVERIFY(qobject_cast<SoundEffect *>(made));
        QVERIFY(made->property("file").toString().isEmpty());
        delete made;
    }

    void file()
    {
        SoundEffect effect;
        QSignalSpy changed(&effect, &SoundEffect::fileChanged);
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("error.wav"));
        QVERIFY(effect.setProperty("file", path));
        // The same path set a second time must not signal, so the count stays at 1.
        effect.setFile(path);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), path);
        QCOMPARE(effect.file(), path);
        QCOMPARE(effect.source(), QUrl::fromLocalFile(path));
    }

    void staticSounds()
    {
        LogCapture capture;
        SoundEffect::success();
        QVERIFY(!capture.contains(QStringLiteral("Play")));
        SoundEffect::error();
        QCOMPARE(capture.count(QStringLiteral("Play error sound..."), QtDebugMsg), 1);
    }
};

QTEST_MAIN(TestSoundEffect)
#include "tst_soundeffect.moc"
