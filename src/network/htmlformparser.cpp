/*
 * Reads a page, takes the input fields of its first form and posts them back. readForm() starts
 * the request; processReply() cuts the form out with formOf(), has readFields() parse it, copies
 * the fields into m_parameters and opens a window whose button calls postForm(). m_formRead is set
 * once a form has been read, and from then on replies are only passed on through received.
 */
#include "htmlformparser.h"
#include "network/networklog.h"

#include "core/secret.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

namespace {

// A field whose value is not for the log: a password, a hidden field (session and form tokens) or one whose
// name says it holds a secret.
bool isSecretInput(const QDomElement &input)
{
    // HTML compares type values without regard to case, so "PASSWORD" has to match too.
    const QString type = input.attribute(QStringLiteral("type")).toLower();
    return type == QLatin1String("password") || type == QLatin1String("hidden")
        || isSecretName(input.attribute(QStringLiteral("id"))) || isSecretName(input.attribute(QStringLiteral("name")));
}

} // namespace

HtmlFormParser::HtmlFormParser(QObject *parent)
    : WebReader(parent)
{
}

// The address is decoded before it is compared, so "a%20b" after "a b" is no change and emits
// nothing. Decoding from a plain char pointer ends the text at the first NUL.
void HtmlFormParser::setUrl(QString arg)
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(arg.toUtf8());
    const QString url = QString::fromUtf8(decoded.constData());
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged(m_url);
}

void HtmlFormParser::readForm()
{
    get(m_url);
}

void HtmlFormParser::processReply(QNetworkReply *reply)
{
    // Reading empties the reply, so other listeners have to take the body from the received signal
    // below.
    const QByteArray body = reply->readAll();
    // A page can carry what the user typed or a session token: only its size reaches the log.
    qCDebug(lcNetwork) << objectName() << "page" << maskedBody(body);
    emit received(body, reply->url().toString());
    // The answer to the posted form arrives here too; without this test it would be searched for a
    // form of its own.
    if (m_formRead) {
        qCDebug(lcNetwork) << reply->header(QNetworkRequest::ContentTypeHeader);
        return;
    }

    const QByteArray form = formOf(body);
    if (form.isEmpty()) {
        qCWarning(lcNetwork) << "Nije pronadjena forma " << body.indexOf("<form") << body.indexOf("form>") + 5;
        // The page is shown in a window without a parent, which deletes itself on closing.
        auto *page = new QLabel(QString::fromUtf8(body.constData()));
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setWindowTitle(objectName());
        page->show();
        return;
    }
    qCDebug(lcNetwork) << objectName() << "Form:" << maskedSecret(QString::fromUtf8(form));
    QMap<QString, QString> fields;
    // A form that cannot be parsed leaves m_formRead false, so the next reply is searched again.
    if (!readFields(form, &m_action, &fields))
        return;
    qCDebug(lcNetwork) << "action " << m_action;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        addParameter(it.key(), it.value());
    m_formRead = true;
    showForm();
}

QByteArray HtmlFormParser::formOf(const QByteArray &body)
{
    const int start = body.indexOf("<form");
    // The closing tag ends in the same five characters, and adding 5 puts them inside the cut. In
    // a page where a closing tag of 7 bytes comes first and a form opens at 7, close is 2 and the
    // end is 7, not beyond the start, so the result is empty.
    const int close = body.indexOf("form>");
    // Without a "form>" there is no end: the page holds no form.
    if (start < 0 || close < 0 || start >= close + 5)
        return QByteArray();
    const int end = close + 5;
    return body.mid(start, end - start);
}

// Builds a small XML document from the opening form tag and the input tags, then lets QDomDocument
// read the attributes. The tags are copied unchanged, so an input that is not closed as XML
// requires makes the parse fail. On failure neither action nor fields has been written.
bool HtmlFormParser::readFields(const QByteArray &form, QString *action, QMap<QString, QString> *fields)
{
    // Only the opening tag and the input tags are kept: the rest of an HTML form is rarely valid XML.
    QByteArray xml = form.left(form.indexOf('>') + 1);
    for (int input = form.indexOf("<input"); input >= 0; input = form.indexOf("<input", input + 1)) {
        const int close = form.indexOf('>', input);
        // An input tag cut off by the end of the form is left out, and the ones gathered so far
        // are still used.
        if (close < 0)
            break;
        const QByteArray tag = form.mid(input, close - input + 1);
        xml += tag;
    }
    // The form's own closing tag was not copied, and without one the document would not parse.
    xml += "</form>";

    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(xml, false, &message, &line, &column)) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("Neispravan XML dokument, Red: ") + QString::number(line)
                + QStringLiteral(", Kolona: ") + QString::number(column) + QStringLiteral(", Greska: ") + message;
        return false;
    }
    const QDomElement root = document.documentElement();
    *action = root.attribute(QStringLiteral("action"));
    const QDomNodeList inputs = root.elementsByTagName(QStringLiteral("input"));
    for (int i = 0; i < inputs.size(); ++i) {
        const QDomElement input = inputs.at(i).toElement();
        const QString value = input.attribute(QStringLiteral("value"));
        const QString id = input.attribute(QStringLiteral("id"));
        qCDebug(lcNetwork) << (isSecretInput(input) ? maskedSecret(value) : value) << id;
        // Fields are keyed by id: when an id is repeated, the last value stays.
        fields->insert(id, value);
    }
    return true;
}

// An existing name gets the new value. The map sorts by name, so both the window and the posted
// body follow that order and not the order of the page.
void HtmlFormParser::addParameter(QString name, QString value)
{
    m_parameters.insert(name, value);
}

// The window has no parent and deletes itself on closing; its layout takes ownership of the rows
// and the button.
void HtmlFormParser::showForm()
{
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("HtmlFormParserFields"));
    window->setWindowTitle(objectName());
    auto *layout = new QFormLayout(window);
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        layout->addRow(new QLabel(it.key()), new QLineEdit(it.value()));
    auto *button = new QPushButton(QStringLiteral("Prikazi"));
    connect(button, &QPushButton::clicked, this, &HtmlFormParser::postForm);
    layout->addRow(button);
    window->show();
}

void HtmlFormParser::postForm()
{
    // The action may be relative to the page: on a page with path /a/login, "check" leads to
    // /a/check and "/check" to /check.
    const QUrl target = QUrl(m_url, QUrl::TolerantMode).resolved(QUrl(m_action, QUrl::TolerantMode));
    QByteArrayList pairs;
    // Names and values are encoded separately, before they are joined, so a separator inside a
    // value stays data: "a&b" is sent as a%26b.
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it)
        pairs.append(QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value()));
    post(target.toString(), pairs.join('&'));
}
