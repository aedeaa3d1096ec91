/*
 * Checks the parcel tracking exchange: a first POST with an empty body fetches the search page,
 * its two hidden values go into a form body, and a second POST of that form brings the result
 * page. The result block is cut out of that page and shown in a text window. Building the body and
 * cutting the block are static functions, so they are tested on rows without a server; the whole
 * exchange then runs against a loopback server. When a page lacks what the next step needs, the
 * run stops with a warning and no window.
 */
#include "network/trackandtrace.h"

#include "fakehttpserver.h"
#include "logcapture.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>

namespace {

const QByteArray searchPath = "/posiljkainfo/pretraga.aspx";

// Has the two hidden inputs the second request must send back, with values the caller picks.
QByteArray searchPage(const QByteArray &viewState, const QByteArray &eventValidation)
{
    return "<html><form method=\"post\" action=\"./pretraga.aspx\">"
           "<input type=\"hidden\" name=\"__VIEWSTATE\" id=\"__VIEWSTATE\" value=\""
        + viewState
        + "\" />"
          "<input type=\"hidden\" name=\"__EVENTVALIDATION\" id=\"__EVENTVALIDATION\" value=\""
        + eventValidation + "\" /><input name=\"txtPrijemniBroj\" type=\"text\" /></form></html>";
}

// The marker word is Rezultat. The div before it must be skipped, and the nested div shows where
// the cut ends.
const QByteArray resultPage = "<html><div id=\"zaglavlje\">Pretraga</div><span>Rezultat pretrage</span>"
                              "<div class=\"rez\"><div>Uručena</div> primaocu</div><div>kraj</div></html>";

} // namespace

class TestTrackAndTrace : public QObject
{
    Q_OBJECT

private:
    static QTextEdit *resultWindow()
    {
        // Looks through the application's windows for a visible text edit; null means no result
        // was shown.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *edit = qobject_cast<QTextEdit *>(widget); edit && edit->isVisible())
                return edit;
        }
        return nullptr;
    }

private slots:
    void cleanup()
    {
        // A result window left from one row would make the next row's check for no window fail.
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete widget;
    }

    void formBody_data()
    {
        QTest::addColumn<QString>("viewState");
        QTest::addColumn<QString>("eventValidation");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("body");
        // Base64 may hold /, + and =, which must become %2F, %2B and %3D; a plain + would be read
        // back as a space.
        QTest::newRow("base64 values, plain number")
            << "/wEP+Dw=="
            << "a+b/c="
            << "RR123456789ME"
            << QByteArray("__LASTFOCUS=&__VIEWSTATE=%2FwEP%2BDw%3D%3D&__EVENTTARGET=&__EVENTARGUMENT="
                          "&__EVENTVALIDATION=a%2Bb%2Fc%3D&txtPrijemniBroj=RR123456789ME&btnPretraga=Pretraga");
        // A space becomes %20, not +, and the letter is encoded from its UTF-8 bytes C4 8D.
        QTest::newRow("number with a space and a letter beyond ASCII")
            << "v"
            << "e"
            << "RR 12č"
            << QByteArray("__LASTFOCUS=&__VIEWSTATE=v&__EVENTTARGET=&__EVENTARGUMENT=&__EVENTVALIDATION=e"
                          "&txtPrijemniBroj=RR%2012%C4%8D&btnPretraga=Pretraga");
        QTest::newRow("unreserved characters stay")
            << "a-b.c_d~e"
            << ""
            << ""
            << QByteArray("__LASTFOCUS=&__VIEWSTATE=a-b.c_d~e&__EVENTTARGET=&__EVENTARGUMENT=&__EVENTVALIDATION="
                          "&txtPrijemniBroj=&btnPretraga=Pretraga");
    }

    void formBody()
    {
        QFETCH(QString, viewState);
        QFETCH(QString, eventValidation);
        QFETCH(QString, code);
        QFETCH(QByteArray, body);
        QCOMPARE(TrackAndTrace::formBody(viewState, eventValidation, code), body);
    }

    void resultBlock_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("block");
        // The search for the end does not count nesting: it stops at the inner closing tag, so the
        // text after it and the outer closing tag are left out.
        QTest::newRow("nested div ends at the first closing tag")
            << resultPage << QByteArray("<div class=\"rez\"><div>Uručena</div>");
        QTest::newRow("no marker") << QByteArray("<div>x</div>") << QByteArray();
        QTest::newRow("marker without div") << QByteArray("Rezultat: nema") << QByteArray();
        QTest::newRow("div never closed") << QByteArray("Rezultat <div>x") << QByteArray();
    }

    void resultBlock()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, block);
        const QByteArray got = TrackAndTrace::resultBlock(page);
        QCOMPARE(got, block);
        // QCOMPARE takes a null and an empty array as equal, so null is checked on its own.
        QCOMPARE(got.isNull(), block.isNull());
    }

    void tracksOneItem()
    {
        FakeHttpServer server;
        server.route(searchPath, [](const FakeHttpServer::Request &request) {
            FakeHttpServer::Reply reply;
            // The empty body marks the first request, so one route serves both steps.
            if (request.body.isEmpty()) {
                reply.body = searchPage("/wEP+Dw==", "a+b/c=");
                reply.headers.append(
                    qMakePair(QByteArray("Set-Cookie"), QByteArray("ASP.NET_SessionId=abc; path=/; HttpOnly")));
            } else {
                reply.body = resultPage;
            }
            return reply;
        });
        TrackAndTrace tracker;
        tracker.setObjectName(QStringLiteral("posta"));
        tracker.setHost(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        LogCapture log;

        const QByteArray block = tracker.trackItem(QStringLiteral("RR 123ME"));
        QCOMPARE(block, QByteArray("<div class=\"rez\"><div>Uručena</div>"));
        QCOMPARE(server.requests.size(), 2);
        for (const auto &request : server.requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.target, searchPath);
        }
        QCOMPARE(server.requests.at(1).body,
                 QByteArray("__LASTFOCUS=&__VIEWSTATE=%2FwEP%2BDw%3D%3D&__EVENTTARGET=&__EVENTARGUMENT="
                            "&__EVENTVALIDATION=a%2Bb%2Fc%3D&txtPrijemniBroj=RR%20123ME&btnPretraga=Pretraga"));
        // Only the name and value go back, not the path or HttpOnly attributes.
        QCOMPARE(server.requests.at(1).header("Cookie"), QByteArray("ASP.NET_SessionId=abc"));
        QTextEdit *window = resultWindow();
        QVERIFY(window);
        // Checks the plain ASCII start of the word, so the check does not hang on how the letter
        // after it was decoded.
        QVERIFY(window->toPlainText().contains(QStringLiteral("Uru")));
        // The posted form is not logged.
        QVERIFY(!log.contains(QStringLiteral("txtPrijemniBroj=")));
    }

    void missingMarkersGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("warning");
        // The second page here is a good one, so the count of 1 shows that no form is sent without
        // the hidden values.
        QTest::newRow("search page without hidden fields")
            << QByteArray("<html>Servis nije dostupan</html>") << resultPage << 1 << "without its hidden fields";
        QTest::newRow("answer without result")
            << searchPage("v", "e") << QByteArray("<html>Greska</html>") << 2 << "without a result block";
    }

    void missingMarkersGiveNothing()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, requests);
        QFETCH(QString, warning);
        FakeHttpServer server;
        server.route(searchPath, [&](const FakeHttpServer::Request &request) {
            FakeHttpServer::Reply reply;
            reply.body = request.body.isEmpty() ? first : second;
            return reply;
        });
        TrackAndTrace tracker;
        tracker.setHost(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        LogCapture log;
        QVERIFY(tracker.trackItem(QStringLiteral("RR1")).isEmpty());
        QCOMPARE(server.requests.size(), requests);
        QVERIFY(log.contains(warning, QtWarningMsg));
        QVERIFY(!resultWindow());
    }
};

QTEST_MAIN(TestTrackAndTrace)
#include "tst_trackandtrace.moc"
