/*
 * Lays out a small panel in code: a title, a label, an empty area for port controls and three
 * check boxes. DodijeliCamel hands over the driver, and Prikazi copies its error flags into the
 * boxes. No driver signal is connected here, so the boxes show the flags as they stood at the last
 * Prikazi call. The texts are set apart from the construction so that a language change can set
 * them again.
 */
#include "camelfr.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CamelFr::CamelFr(QWidget *parent)
    : QWidget(parent)
    , Naslov(new QLabel(this))
    , label(new QLabel(this))
    , portFrame(new QWidget(this))
    , opstaGreska(new QCheckBox(this))
    , nemaPapira(new QCheckBox(this))
    , greskaDisplej(new QCheckBox(this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CamelFr"));
    resize(273, 126);
    Naslov->setObjectName(QStringLiteral("Naslov"));
    QFont bold = Naslov->font();
    bold.setBold(true);
    Naslov->setFont(bold);
    label->setObjectName(QStringLiteral("label"));
    portFrame->setObjectName(QStringLiteral("PortFr"));
    opstaGreska->setObjectName(QStringLiteral("opstaGreska"));
    nemaPapira->setObjectName(QStringLiteral("nemaPapira"));
    greskaDisplej->setObjectName(QStringLiteral("greskaDisplej"));
    // The panel as parent makes this its own layout; the nested layouts get their owner when they
    // are added.
    auto *rows = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(Naslov);
    titles->addWidget(label);
    top->addLayout(titles);
    top->addWidget(portFrame);
    rows->addLayout(top);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(opstaGreska);
    auto *column = new QVBoxLayout;
    column->addWidget(nemaPapira);
    column->addWidget(greskaDisplej);
    bottom->addLayout(column);
    rows->addLayout(bottom);
    retranslate();
}

void CamelFr::retranslate()
{
    setWindowTitle(tr("Form"));
    Naslov->setText(tr("Camel BMC"));
    label->setText(tr("TextLabel"));
    opstaGreska->setText(tr("Opsta greska"));
    nemaPapira->setText(tr("Nema papira"));
    greskaDisplej->setText(tr("Greska displeja"));
}

void CamelFr::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CamelFr::DodijeliCamel(Camel *camel)
{
    // Held without ownership: once the driver is destroyed the pointer reads as null and Prikazi
    // leaves the boxes as they were.
    m_camel = camel;
    if (m_portFr && camel)
        m_portFr->setPort(camel->port());
    if (m_window)
        m_window->DodijeliCamel(camel);
}

void CamelFr::Prikazi()
{
    Prikazi(100);
}

void CamelFr::Prikazi(int ms)
{
    Q_UNUSED(ms)
    if (!m_camel)
        return;
    nemaPapira->setChecked(m_camel->errPapir);
    greskaDisplej->setChecked(m_camel->errDisplej);
    opstaGreska->setChecked(m_camel->errOpstaGreska);
}
