/*
 * Fetches pages from a loopback server and checks how a form is cut out of them, read as XML,
 * shown in a window of edit fields and posted back. The parser is its own web reader: a reply
 * arrives through replyFinished(), and wire() passes it to processReply(), which fills the action
 * and the parameters and opens the field window. Requests finish in the event loop, so the tests
 * wait on signals before they look at results. Windows are found among the application's top-level
 * widgets, which is why cleanup() must remove them.
 */
#include "network/htmlformparser.h"

#include "fakehttpserver.h"
#include "logcapture.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestHtmlFormParser : public QObject
{
    Q_OBJECT

private:
    // Returns the first visible top-level widget of that name, or null; a hidden window counts as
    // absent.
    static QWidget *window(const QString &name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Labels inside the field window are children and not top-level, so they are not mistaken for
    // the page shown in a label of its own.
    static QLabel *pageWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->isVisible())
                return label;
        }
        return nullptr;
    }

    // A parser wired by configuration: its own replies go to its form reading.
    static void wire(HtmlFormParser *parser)
    {
        // Without this connection a page would be downloaded but its form never read; the parser
        // does not have to be told which reply is its own.
        connect(parser, &WebReader::replyFinished, parser, &HtmlFormParser::processReply);
    }

private slots:
    // Runs after each data row. A field window left open would be found by window() in the next
    // row, even if that row should show none.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            delete widget;
    }

    void readsForm_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("logged");

        // The unclosed br inside this form does no harm, whereas the unclosed inputs of the next
        // row make the XML unreadable.
        QTest::newRow("action and two inputs")
            << QByteArray("<html><body><p>x</p><form action=\"/s\" method=\"get\"><p>Ime</p>"
                          "<input id=\"a\" name=\"n1\" value=\"1\"/><br><input id=\"b\" value=\"x y\" /></form>"
                          "</body></html>")
            << true << "/s" << QStringList { "a=1", "b=x y" } << "action ";
        QTest::newRow("inputs not self-closed")
            << QByteArray("<form action=\"/s\"><input id=\"a\" value=\"1\"><input id=\"b\" value=\"2\"></form>")
            << false << "" << QStringList() << "Neispravan XML dokument, Red: ";
        QTest::newRow("no form") << QByteArray("<html><body>nothing here</body></html>") << false << "" << QStringList()
                                 << "Nije pronadjena forma  -1";
        // A form tag without attributes still counts as read, but its inputs are lost: no action,
        // no fields, and a window with just the button.
        QTest::newRow("bare form tag ends the extract")
            << QByteArray("<form><input id=\"a\" value=\"1\"/></form>") << true << "" << QStringList() << "action ";
        // Both inputs get the empty string as their key, so the later value replaces the first and
        // a single entry remains.
        QTest::newRow("inputs without id")
            << QByteArray("<form action=\"x\"><input value=\"first\"/><input value=\"later\"/></form>") << true << "x"
            << QStringList { "=later" } << "action ";
        // The opening tag's first letters are no form.
        QTest::newRow("form without an end") << QByteArray("<form action=\"a\"><input id=\"x\" value=\"1\"/></formc")
                                             << false << "" << QStringList() << "Nije pronadjena forma  0 4";
    }

    void readsForm()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, read);
        QFETCH(QString, action);
        QFETCH(QStringList, fields);
        QFETCH(QString, logged);
        FakeHttpServer server;
        server.route("/page", 200, page, { { "Content-Type", "text/html" } });
        HtmlFormParser parser;
        wire(&parser);
        parser.setUrl(server.url(QStringLiteral("/page")));
        QSignalSpy received(&parser, &WebReader::received);
        LogCapture log;

        parser.readForm();
        QVERIFY(received.wait(60000));
        // received() delivers the page and its address unchanged, whether or not a form was found
        // in it.
        QCOMPARE(received.at(0).at(0).toByteArray(), page);
        QCOMPARE(received.at(0).at(1).toString(), server.url(QStringLiteral("/page")));
        QCOMPARE(parser.formRead(), read);
        QCOMPARE(parser.action(), action);
        QStringList got;
        const auto parameters = parser.parameters();
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            got.append(it.key() + QLatin1Char('=') + it.value());
        QCOMPARE(got, fields);
        QVERIFY2(log.contains(logged), qPrintable(log.text()));

        QWidget *fieldWindow = window(QStringLiteral("HtmlFormParserFields"));
        // The window appears exactly when a form was read, so a failed reading leaves no empty
        // window behind.
        QCOMPARE(fieldWindow != nullptr, read);
        if (fieldWindow) {
            auto *layout = qobject_cast<QFormLayout *>(fieldWindow->layout());
            // One row for each field and a last one for the button. A bare form with no fields
            // still has 0 + 1 = 1 row.
            QCOMPARE(layout->rowCount(), fields.size() + 1);
            for (int row = 0; row < fields.size(); ++row) {
                auto *label = qobject_cast<QLabel *>(layout->itemAt(row, QFormLayout::LabelRole)->widget());
                auto *edit = qobject_cast<QLineEdit *>(layout->itemAt(row, QFormLayout::FieldRole)->widget());
                // Rows are compared by position, so the window must list the fields in the order
                // of parameters().
                QCOMPARE(label->text() + QLatin1Char('=') + edit->text(), fields.at(row));
            }
            QVERIFY(fieldWindow->findChild<QPushButton *>()->text() == QLatin1String("Prikazi"));
        }
        // When no form is found the page itself is shown as the text of a label. A form that is
        // found but is not valid XML is not checked for this.
        if (logged.startsWith(QLatin1String("Nije pronadjena forma"))) {
            QLabel *shown = pageWindow();
            QVERIFY(shown);
            QCOMPARE(shown->text(), QString::fromUtf8(page));
        }
    }

    // The page, the form and the values of password, hidden and secret-named fields reach the log as lengths.
    void secretFieldsNeverLogged()
    {
        // One ordinary field and three that must stay out of the log for different reasons: the
        // type password, the type hidden and a name with "Token" in it.
        const QByteArray page = "<form action=\"/s\"><input id=\"user\" value=\"marko\"/>"
                                "<input id=\"pw\" type=\"password\" value=\"tajna42\"/>"
                                "<input id=\"state\" type=\"hidden\" value=\"st4t3x\"/>"
                                "<input id=\"apiToken\" value=\"t0k3n99\"/></form>";
        FakeHttpServer server;
        server.route("/page", 200, page, { { "Content-Type", "text/html" } });
        HtmlFormParser parser;
        wire(&parser);
        parser.setUrl(server.url(QStringLiteral("/page")));
        QSignalSpy received(&parser, &WebReader::received);
        LogCapture log;
        parser.readForm();
        QVERIFY(received.wait(60000));
        QVERIFY(parser.formRead());
        // The value is withheld from the log alone; the parser still holds it, as it is needed
        // when the form is posted.
        QCOMPARE(parser.parameters().value(QStringLiteral("pw")), QStringLiteral("tajna42"));
        const QString text = log.text();
        // The ordinary value must be there in quotes. Otherwise an empty log would pass the loop
        // below and prove nothing.
        QVERIFY2(text.contains(QStringLiteral("\"marko\"")), qPrintable(text));
        for (const char *secret : { "tajna42", "st4t3x", "t0k3n99" })
            QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));
    }

    void postsFieldsToTheAction()
    {
        FakeHttpServer server;
        // The form names b before a, but the posted body below has a first: parameters are sent in
        // key order, not page order.
        server.route("/forms/page", 200,
                     "<form action=\"/s\"><input id=\"b\" value=\"x y\"/><input id=\"a\" value=\"1\"/></form>");
        server.route("/s", 200, "posted");
        HtmlFormParser parser;
        wire(&parser);
        parser.setUrl(server.url(QStringLiteral("/forms/page")));
        QSignalSpy finished(&parser, &WebReader::replyFinished);
        parser.readForm();
        QVERIFY(finished.wait(60000));
        // Added after the form was read, so the field window does not show it, but it is posted
        // with the rest. Its name is not ASCII and its value holds both separators of the
        // encoding.
        parser.addParameter(QStringLiteral("č"), QStringLiteral("a&b=c"));

        // The field window's button posts the form.
        QWidget *fields = window(QStringLiteral("HtmlFormParserFields"));
        QVERIFY(fields);
        QTest::mouseClick(fields->findChild<QPushButton *>(), Qt::LeftButton);
        // The first signal was for the page, the second is for the answer to the post. Request 0
        // is therefore the GET and request 1 the POST.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
        const FakeHttpServer::Request &post = server.requests.at(1);
        QCOMPARE(post.method, QByteArray("POST"));
        // The action is resolved against the page's address. As it starts with a slash, it
        // replaces the whole path "/forms/page".
        QCOMPARE(post.target, QByteArray("/s"));
        QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // Values are percent-encoded as UTF-8: the space becomes %20 and not a plus sign, the
        // letter in the added name becomes the two bytes C4 8D, and "&" and "=" inside the value
        // become %26 and %3D so that they do not split it.
        QCOMPARE(post.body, QByteArray("a=1&b=x%20y&%C4%8D=a%26b%3Dc"));
    }

    // The first form wins: after it has been read, a later page is still delivered through
    // received() but leaves action and parameters alone.
    void secondFormIsNotRead()
    {
        FakeHttpServer server;
        server.route("/one", 200, "<form action=\"/1\"><input id=\"a\" value=\"1\"/></form>");
        server.route("/two", 200, "<form action=\"/2\"><input id=\"z\" value=\"2\"/></form>",
                     { { "Content-Type", "text/html; charset=utf-8" } });
        HtmlFormParser parser;
        wire(&parser);
        QSignalSpy received(&parser, &WebReader::received);
        LogCapture log;
        parser.get(server.url(QStringLiteral("/one")));
        QVERIFY(received.wait(60000));
        parser.get(server.url(QStringLiteral("/two")));
        QVERIFY(received.wait(60000));
        QCOMPARE(parser.action(), QStringLiteral("/1"));
        QCOMPARE(parser.parameters().keys(), QStringList { "a" });
        // The content type of the second reply is logged, so that reply was handled even though
        // its form was not taken.
        QVERIFY(log.contains(QStringLiteral("text/html; charset=utf-8")));
    }

    // The address is stored percent-decoded. Setting the decoded spelling afterwards is no change,
    // so the signal is sent once.
    void urlIsDecoded()
    {
        HtmlFormParser parser;
        QSignalSpy changed(&parser, &HtmlFormParser::urlChanged);
        parser.setUrl(QStringLiteral("http://127.0.0.1/a%20b"));
        QCOMPARE(parser.url(), QStringLiteral("http://127.0.0.1/a b"));
        parser.setUrl(QStringLiteral("http://127.0.0.1/a b"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("http://127.0.0.1/a b"));
    }
};

// The test class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included
// after it.
QTEST_MAIN(TestHtmlFormParser)
#include "tst_htmlformparser.moc"
