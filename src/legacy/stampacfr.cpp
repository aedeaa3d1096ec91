/*
 * Shows a printer's flags and port by polling, with a button that opens the driver's window.
 * setStampac chooses the printer and creates or removes the port frame. Prikazi then pulls the
 * Camel error flags into the printer, copies the printer's flags to the boxes and refreshes the
 * port frame and an open Camel window. The frame owns neither the printer nor its drivers, and the
 * QPointers let these steps skip whatever is gone.
 */
#include "stampacfr.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

StampacFr::StampacFr(QWidget *parent)
    : QFrame(parent)
    , Detalji(new QToolButton(this))
    , opstaGreska(new QCheckBox(this))
    , maloPapira(new QCheckBox(this))
    , zauzet(new QCheckBox(this))
    , nemaPapira(new QCheckBox(this))
    , m_portLayout(new QHBoxLayout)
{
    setObjectName(QStringLiteral("StampacFr"));
    resize(264, 107);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    Detalji->setObjectName(QStringLiteral("Detalji"));
    QFont bold = Detalji->font();
    bold.setBold(true);
    Detalji->setFont(bold);
    opstaGreska->setObjectName(QStringLiteral("opstaGreska"));
    maloPapira->setObjectName(QStringLiteral("maloPapira"));
    zauzet->setObjectName(QStringLiteral("zauzet"));
    nemaPapira->setObjectName(QStringLiteral("nemaPapira"));
    auto *rows = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(Detalji);
    m_portLayout->setObjectName(QStringLiteral("PortFr"));
    top->addLayout(m_portLayout);
    rows->addLayout(top);
    auto *grid = new QGridLayout;
    grid->addWidget(opstaGreska, 0, 0);
    grid->addWidget(maloPapira, 0, 1);
    grid->addWidget(zauzet, 1, 0);
    grid->addWidget(nemaPapira, 1, 1);
    rows->addLayout(grid);
    retranslate();
    // Wires on_Detalji_clicked through the object name Detalji, so it must follow the naming
    // above, and slot and object name have to change together.
    QMetaObject::connectSlotsByName(this);
}

void StampacFr::retranslate()
{
    setWindowTitle(tr("Frame"));
    Detalji->setText(tr("Stampac"));
    opstaGreska->setText(tr("Opsta greska"));
    maloPapira->setText(tr("Papir pri kraju"));
    zauzet->setText(tr("Zauzet"));
    nemaPapira->setText(tr("Nema papira"));
}

void StampacFr::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void StampacFr::setStampac(Stampac *stampac)
{
    m_stampac = stampac;
    if (!stampac)
        return;
    if (stampac->vrsta == Stampac::StampacCAMEL && stampac->camel) {
        // The Camel's port replaces the printer's own before the check below, so the frame shows
        // the port the driver uses.
        stampac->port = stampac->camel->port();
        if (m_camelW)
            m_camelW->DodijeliCamel(stampac->camel);
    }
    if (!stampac->port) {
        // Deleting the frame nulls m_portFr and takes it out of the layout, so a later printer
        // with a port gets a new frame.
        delete m_portFr;
        return;
    }
    if (!m_portFr) {
        m_portFr = new PortFr;
        m_portLayout->addWidget(m_portFr);
    }
    // Assigned directly: a monitor window open on the frame keeps its port.
    m_portFr->port = stampac->port.data();
}

void StampacFr::setCamel(Camel *camel)
{
    m_camel = camel;
    // This goes through setPort and so, unlike setStampac, moves an open monitor window to the new
    // port too.
    if (m_portFr && camel)
        m_portFr->setPort(camel->port());
    if (m_camelW)
        m_camelW->DodijeliCamel(camel);
}

void StampacFr::getStatus()
{
    // For other kinds the flags keep what was last stored in the printer, for example by
    // StatusStampaca.
    if (!m_stampac || m_stampac->vrsta != Stampac::StampacCAMEL || !m_stampac->camel)
        return;
    m_stampac->zauzet = false;
    m_stampac->nemaPapira = m_stampac->camel->errPapir;
    m_stampac->opstaGreska = m_stampac->camel->errOpstaGreska;
}

void StampacFr::Prikazi()
{
    Prikazi(100);
}

void StampacFr::Prikazi(int ms)
{
    if (m_stampac) {
        // Has to run before the boxes are set, or they would show the Camel errors one refresh
        // late.
        getStatus();
        nemaPapira->setChecked(m_stampac->nemaPapira);
        maloPapira->setChecked(m_stampac->maloPapira);
        opstaGreska->setChecked(m_stampac->opstaGreska);
        zauzet->setChecked(m_stampac->zauzet);
    }
    if (m_portFr)
        m_portFr->Prikazi();
    if (m_camelW)
        m_camelW->Prikazi(ms);
}

void StampacFr::DeleteWindow()
{
    m_camelW = nullptr;
    m_customW = nullptr;
}

void StampacFr::on_Detalji_clicked()
{
    if (!m_stampac)
        return;
    // Stays null for kinds other than CAMEL and CUSTOM, and the click then opens nothing.
    QWidget *window = nullptr;
    if (m_stampac->vrsta == Stampac::StampacCAMEL) {
        if (!m_camelW) {
            m_camelW = new CamelW;
            m_camelW->DodijeliCamel(m_stampac->camel);
            connect(m_camelW, &QObject::destroyed, this, &StampacFr::DeleteWindow);
        }
        window = m_camelW;
    } else if (m_stampac->vrsta == Stampac::StampacCUSTOM) {
        if (!m_customW) {
            m_customW = new CustomW;
            m_customW->DodijeliCustom(m_stampac->custom);
            connect(m_customW, &QObject::destroyed, this, &StampacFr::DeleteWindow);
        }
        window = m_customW;
    }
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}
