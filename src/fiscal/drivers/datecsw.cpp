/*
 * Shows the traffic of one Datecs printer as a running log. DodijeliDatecs ties the printer's
 * received and sent signals to PaketRX and PaketTX, and both end in append, which formats the
 * bytes with logLine and adds them to the log widget. Until DodijeliDatecs has run, no frame
 * reaches the log.
 */
#include "datecsw.h"
#include "ui_datecsw.h"

#include "core/clock.h"
#include "fiscal/drivers/datecs.h"

#include <QEvent>

DatecsW::DatecsW(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DatecsW)
{
    ui->setupUi(this);
}

DatecsW::~DatecsW()
{
    delete ui;
}

void DatecsW::DodijeliDatecs(Datecs *datecs)
{
    m_datecs = datecs;
    connect(datecs, &Datecs::received, this, &DatecsW::PaketRX);
    connect(datecs, &Datecs::sent, this, &DatecsW::PaketTX);
}

QString DatecsW::logLine(const QString &marker, const QByteArray &data)
{
    // The operator password never shows in the window; a reply's bytes are text, not markup.
    QByteArray shown = Datecs::maskedFrame(data);
    const int zero = shown.indexOf('\0');
    if (zero >= 0)
        shown.truncate(zero);
    // The bytes are joined on after arg() has run, so a %1 inside a frame stays as it is. The
    // marker goes in unescaped.
    return QStringLiteral("<u>%1</u>\t").arg(Clock::now().toString(QStringLiteral("HH:mm:ss.zzz"))) + marker
        + QString::fromUtf8(shown).toHtmlEscaped();
}

void DatecsW::append(const QString &marker, const QByteArray &data)
{
    ui->Odgovor->appendHtml(logLine(marker, data));
}

void DatecsW::PaketRX(QByteArray data)
{
    append(QString(), data);
}

void DatecsW::PaketTX(QByteArray data)
{
    append(QStringLiteral(" >> "), data);
}

void DatecsW::Prikazi() { }

void DatecsW::Prikazi(int) { }

void DatecsW::on_PosaljiKomandu_clicked() { }

void DatecsW::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
