/*
 * Writes the message line of the sales screen, sounds the error and asks the confirmation
 * questions. Refusals, failed entries and the notice about unfiscalised sales share one label, so
 * the latest text replaces the one before. A refused close also sets m_closingRefusal, which lets
 * documentReadyChanged() remove the message once the document is ready; clear() resets the mark
 * and puts the unfiscalised notice back while such sales exist.
 */
#include "retailmessages.h"

#include "core/prompt.h"
#include "documents/document.h"
#include "sale/poscore.h"
#include "screens/retail.h"
#include "screens/retailform.h"
#include "screens/screenslog.h"

#include <QLabel>
#include <QLineEdit>

RetailMessages::RetailMessages(Retail *screen, Ui::Retail *ui)
    : QObject(screen)
    , m_screen(screen)
    , m_ui(ui)
{
}

QString RetailMessages::amount(double value)
{
    return QString::number(value, 'f', 2);
}

bool RetailMessages::refuseClosed()
{
    if (!m_screen->readOnly())
        return false;
    const Document *document = m_screen->document();
    qCCritical(lcScreens) << m_screen->objectName() << "Dokument je zaključen i ne može se mijenjati"
                          << (document ? document->id() : 0);
    showRefusal(closedText());
    return true;
}

QString RetailMessages::closedText() const
{
    const Document *document = m_screen->document();
    return QStringLiteral("Dokument je zaključen i ne može se mijenjati id: ")
        + QString::number(document ? document->id() : 0);
}

void RetailMessages::showRefusal(const QString &text)
{
    m_ui->searchStringMessage->setText(text);
    m_screen->errorSound();
}

void RetailMessages::fail(const QString &text)
{
    m_ui->searchStringMessage->setText(text);
    qCCritical(lcScreens).noquote() << m_screen->objectName() << text;
    m_ui->searchString->clear();
    m_screen->errorSound();
}

void RetailMessages::showClosingRefusal(const QString &text)
{
    showRefusal(text);
    m_closingRefusal = true;
}

void RetailMessages::clear()
{
    m_closingRefusal = false;
    // Without an engine the count is taken as 0 and the line is simply emptied.
    const PosCore *engine = m_screen->pos();
    const int unfiscalised = engine ? engine->unfiscalisedCount() : 0;
    if (unfiscalised > 0)
        showUnfiscalised(unfiscalised);
    // An empty line is left alone: clearing it repaints it and lays out the form again.
    else if (!m_ui->searchStringMessage->text().isEmpty())
        m_ui->searchStringMessage->clear();
}

bool RetailMessages::confirm(const QString &question, const QString &button) const
{
    Prompt::Question ask;
    ask.kind = Prompt::Confirm;
    ask.title = m_screen->objectName();
    ask.label = question;
    ask.okText = button;
    ask.cancelText = QStringLiteral("Odustani");
    return Prompt::ask(ask).accepted;
}

// At count 0 the label is emptied only if it holds this very notice, so that a refusal shown
// meanwhile stays readable. The number in the middle varies, so the notice is known by its first
// word, "Zakljuceno", and its last, "broja": "Zakljuceno 3 fiskalnih dokumenata bez fiskalnog
// broja" is removed, "Dokument je zaključen..." is not.
void RetailMessages::showUnfiscalised(int count)
{
    static const QString text = QStringLiteral("Zakljuceno %1 fiskalnih dokumenata bez fiskalnog broja");
    const QString shown = m_ui->searchStringMessage->text();
    if (count > 0)
        m_ui->searchStringMessage->setText(text.arg(count));
    else if (shown.startsWith(text.section(QLatin1Char(' '), 0, 0)) && shown.endsWith(QStringLiteral("broja")))
        m_ui->searchStringMessage->clear();
}

// Only a refused close is taken away here; other messages stay when the document becomes ready.
void RetailMessages::documentReadyChanged(bool ready)
{
    if (ready && m_closingRefusal)
        clear();
}
