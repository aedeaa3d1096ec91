// Shows the web reader test form and the form reader's field window against a loopback server and saves
// pictures of them.
#include "network/htmlformparser.h"
#include "network/smsgatewayform.h"
#include "network/telenorsms.h"
#include "network/webreader.h"
#include "network/webreaderform.h"
#include "registry/objectmodel.h"

#include "fakehttpserver.h"
#include "screenshot.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using Screenshot::add;
using Screenshot::save;
using Screenshot::settle;

// Builds three windows in turn, fills them with fixed sample data and saves a picture of each into
// the directory given as first argument, or into "screenshots". The server lives on the stack of
// main, so it outlasts the readers that are deleted by hand at the end.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QFile style(QStringLiteral(":/style/pos.qss"));
    // Without the style resource the windows simply keep the default look.
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));

    FakeHttpServer server;
    // The first address only redirects, so the picture shows the text of /stanje once the reader
    // has followed the Location header.
    server.route("/prijava", 302, QByteArray(), { { "Location", "/stanje" } });
    server.route("/stanje", 200, "<h3>Sinhronizacija</h3><p>Kasa 2: <b>12 dokumenata</b> poslato, 0 na cekanju.</p>");
    server.route("/forma", 200,
                 "<html><body><form action=\"/posalji\" method=\"post\">"
                 "<input id=\"korisnik\" value=\"operater1\"/><input id=\"kasa\" value=\"2\"/>"
                 "<input id=\"napomena\" value=\"smjena jutro\"/></form></body></html>");

    auto *reader = add<WebReader>(QStringLiteral("/web"), QStringLiteral("web"));
    auto *form = new WebReaderForm;
    form->setWebreader(QStringLiteral("/web"));
    // Children are looked up by object name; a renamed field makes findChild return null and the
    // program stops here.
    form->findChild<QLineEdit *>(QStringLiteral("address"))->setText(server.url(QStringLiteral("/prijava")));
    form->findChild<QLineEdit *>(QStringLiteral("data"))->setText(QStringLiteral("kasa=2"));
    form->show();
    form->findChild<QPushButton *>(QStringLiteral("get"))->click();
    settle(1500);
    save(form, out + QStringLiteral("/webreaderform.png"));

    auto *parser = add<HtmlFormParser>(QStringLiteral("/forma"), QStringLiteral("Prijava"));
    // Connected before readForm, so that the reply cannot arrive unheard.
    QObject::connect(parser, &WebReader::replyFinished, parser, &HtmlFormParser::processReply);
    parser->setUrl(server.url(QStringLiteral("/forma")));
    parser->readForm();
    settle(1500);
    // The field window is opened by the parser and no pointer to it is at hand, so it is picked
    // out by its object name.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("HtmlFormParserFields"))
            save(widget, out + QStringLiteral("/htmlformparser.png"));
    }

    auto *gateway = add<TelenorSMS>(QStringLiteral("/sms"), QStringLiteral("sms"));
    gateway->setSmsSize(120);
    gateway->setDefaultNumber(QStringLiteral("067111222"));
    auto *smsForm = new SMSGatewayForm;
    // Called by name through the meta-object, which needs the exact signature with a QString
    // argument.
    QMetaObject::invokeMethod(smsForm, "setViewee", Q_ARG(QString, QStringLiteral("/sms")));
    smsForm->findChild<QPlainTextEdit *>(QStringLiteral("sms"))
        ->setPlainText(QStringLiteral("Rampa 2 je otvorena rucno u 09:27, smjena jutro."));
    smsForm->show();
    settle();
    save(smsForm, out + QStringLiteral("/smsgatewayform.png"));

    // Windows go first, while the gateway, parser and reader they were opened on still exist.
    qDeleteAll(QApplication::topLevelWidgets());
    delete gateway;
    delete parser;
    delete reader;
    return 0;
}
