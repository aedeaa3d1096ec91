/*
 * Draws a port's state by polling. Prikazi reads the last traffic times and the open flag when
 * called, so lamps go dark and the description blinks only as fast as the calls come. The frame
 * doesn't own the port, and the same call refreshes an open monitor window.
 */
#include "portfr.h"

#include "core/clock.h"
#include "legacy/cport.h"
#include "legacy/portw.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

PortFr::PortFr(QWidget *parent)
    : QFrame(parent)
    , rx(new QLabel(this))
    , tx(new QLabel(this))
    , opis(new QLabel(this))
{
    setObjectName(QStringLiteral("PortFr"));
    resize(148, 32);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(5);
    row->setContentsMargins(5, 5, 5, 5);
    rx->setObjectName(QStringLiteral("rx"));
    tx->setObjectName(QStringLiteral("tx"));
    opis->setObjectName(QStringLiteral("opis"));
    for (QLabel *lamp : { rx, tx }) {
        lamp->setFrameShape(QFrame::Box);
        lamp->setFixedSize(28, 20);
        row->addWidget(lamp);
    }
    row->addWidget(opis);
    retranslate();
}

void PortFr::retranslate()
{
    setWindowTitle(tr("Port"));
    rx->setText(tr("RX"));
    tx->setText(tr("TX"));
    opis->setText(tr("Port"));
}

void PortFr::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void PortFr::setPort(CPort *shown)
{
    port = shown;
    if (m_window)
        m_window->setPort(shown);
}

void PortFr::Prikazi()
{
    // The QPointer turns null when its port is deleted, so this also covers a port that has gone.
    if (!port) {
        opis->setText(QStringLiteral("<font color='black'> --- </font>"));
        return;
    }
    const QDateTime now = Clock::now();
    const QDateTime sent = port->lastTX();
    const QDateTime received = port->lastRX();
    // Traffic at 10:00:00.000 lights the lamp for calls before 10:00:00.100; the empty style sheet
    // returns the label to its normal look.
    tx->setStyleSheet(!sent.isNull() && sent.addMSecs(100) > now ? QStringLiteral("background-color: blue")
                                                                 : QString());
    rx->setStyleSheet(!received.isNull() && received.addMSecs(100) > now ? QStringLiteral("background-color: lime")
                                                                         : QString());
    opis->setText(port->Opis);
    if (!port->otvoren) {
        // Phases count from m_blinkStart: red through 200 ms, cyan through 400 ms, then a new
        // start with the plain text set above. A call at 150 ms gives red, at 300 cyan, at 450
        // plain.
        if (m_blinkStart.isNull() || m_blinkStart.addMSecs(400) < now)
            m_blinkStart = now;
        else if (m_blinkStart.addMSecs(200) < now)
            opis->setText(QStringLiteral("<font color='cyan'>") + port->Opis + QStringLiteral("</font>"));
        else
            opis->setText(QStringLiteral("<font color='red'>") + port->Opis + QStringLiteral("</font>"));
    }
    if (m_window)
        m_window->Prikazi();
}

void PortFr::DeleteWindow()
{
    m_window = nullptr;
}

void PortFr::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!port) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    if (!m_window) {
        // Without a parent it is a top-level window. PortW deletes itself on closing, m_window
        // then goes null, and the next double click builds a new one.
        m_window = new PortW;
        m_window->setPort(port);
        connect(m_window, &QObject::destroyed, this, &PortFr::DeleteWindow);
    }
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    event->accept();
}
