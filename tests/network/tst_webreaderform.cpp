/*
 * Tests the form that sends requests through a WebReader and shows the address and text of the
 * reply. The form gets its reader by a path in the shared ObjectModel, so a test registers the
 * object first, then calls setWebreader, and at the end takes the path out again before deleting
 * the object. Input goes in through the line edits and button clicks, and results are read back
 * from the labels, which the tests find by object name.
 */
#include "network/webreader.h"
#include "network/webreaderform.h"

#include "fakehttpserver.h"
#include "logcapture.h"

#include "registry/objectmodel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestWebReaderForm : public QObject
{
    Q_OBJECT

private:
    // Gives an empty string when there is no label of that name, so a comparison fails instead of
    // crashing.
    static QString text(WebReaderForm &form, const char *name)
    {
        if (auto *label = form.findChild<QLabel *>(QLatin1String(name)))
            return label->text();
        return QString();
    }

private slots:
    void layout()
    {
        // The object names checked here are also the handles by which the other tests reach the
        // widgets.
        WebReaderForm form;
        QCOMPARE(form.objectName(), QStringLiteral("WebReaderForm"));
        QCOMPARE(form.size(), QSize(654, 372));
        QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
        QVERIFY(form.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout")));
        QVERIFY(form.findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout")));
        QVERIFY(form.findChild<QLineEdit *>(QStringLiteral("address"))->text().isEmpty());
        QVERIFY(form.findChild<QLineEdit *>(QStringLiteral("data"))->text().isEmpty());
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("get"))->text(), QStringLiteral("get"));
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("post"))->text(), QStringLiteral("post"));
        QCOMPARE(text(form, "location"), QStringLiteral("-"));
        QCOMPARE(text(form, "html"), QStringLiteral("response"));
    }

    void getShowsTheFinalPage()
    {
        FakeHttpServer server;
        server.route("/start", 302, QByteArray(), { { "Location", "/end" } });
        server.route("/end", 200, "final page");
        auto *reader = new WebReader;
        ObjectModel::instance()->registerObject(QStringLiteral("/test/reader"), reader);
        WebReaderForm form;
        QSignalSpy changed(&form, &WebReaderForm::webreaderChanged);
        form.setWebreader(QStringLiteral("/test/reader"));
        QCOMPARE(changed.count(), 1);
        // A QPointer turns null when its object is deleted, so it shows that the form releases the
        // reply, while the test itself never does.
        QPointer<QNetworkReply> shown;
        connect(reader, &WebReader::replyFinished, this, [&shown](QNetworkReply *reply) { shown = reply; });

        form.findChild<QLineEdit *>(QStringLiteral("address"))->setText(server.url(QStringLiteral("/start")));
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("get")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(text(form, "html"), QStringLiteral("final page"), 60000);
        QCOMPARE(text(form, "location"), server.url(QStringLiteral("/end")));
        // The page is already on show, so the signal has come and a null pointer now means a
        // deleted reply, not one still awaited.
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), 60000);

        // A request another object sends through the same reader is shown and released too.
        server.route("/other", 200, QByteArray("other\0hidden", 12));
        reader->get(server.url(QStringLiteral("/other")));
        QTRY_COMPARE_WITH_TIMEOUT(text(form, "html"), QStringLiteral("other"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.isNull(), 60000);

        server.route("/form", 200, "posted");
        form.findChild<QLineEdit *>(QStringLiteral("address"))->setText(server.url(QStringLiteral("/form")));
        form.findChild<QLineEdit *>(QStringLiteral("data"))->setText(QStringLiteral("ime=Đorđe"));
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("post")), Qt::LeftButton);
        // The four are /start, /end, /other and /form, so last() below is the post.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 4, 60000);
        QCOMPARE(server.requests.last().method, QByteArray("POST"));
        // The text must go out as UTF-8: its 9 characters become 11 bytes, as Đ and đ take two
        // each.
        QCOMPARE(server.requests.last().body, QStringLiteral("ime=Đorđe").toUtf8());
        QTRY_COMPARE_WITH_TIMEOUT(text(form, "html"), QStringLiteral("posted"), 60000);
        // The registry outlives this test, so the path goes before the reader does and no entry is
        // left for a deleted object.
        ObjectModel::instance()->pathMap.remove(QStringLiteral("/test/reader"));
        delete reader;
    }

    void pathWithoutReader()
    {
        // The path leads to an object, but not to a WebReader. The form still keeps the path and
        // signals the change, and reports the problem in the log.
        auto *notReader = new QObject;
        ObjectModel::instance()->registerObject(QStringLiteral("/test/plain"), notReader);
        WebReaderForm form;
        form.setObjectName(QStringLiteral("probe"));
        QSignalSpy changed(&form, &WebReaderForm::webreaderChanged);
        LogCapture log;
        form.setWebreader(QStringLiteral("/test/plain"));
        QCOMPARE(form.webreader(), QStringLiteral("/test/plain"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("/test/plain"));
        QVERIFY(log.contains(QStringLiteral(" nije pronadjen objekat "), QtCriticalMsg));
        // Setting the same path again is no change, so the count of signals stays at one.
        form.setWebreader(QStringLiteral("/test/plain"));
        QCOMPARE(changed.count(), 1);
        ObjectModel::instance()->pathMap.remove(QStringLiteral("/test/plain"));
        delete notReader;
    }
};

QTEST_MAIN(TestWebReaderForm)
#include "tst_webreaderform.moc"
