/*
 * Stacks a name, a master port frame and a column of channel frames into one widget. The
 * constructor builds the frames once, setKoncentrator only points them at ports, and Prikazi
 * passes a refresh on to them. No timer runs here, so the port frames are redrawn only when
 * Prikazi is called.
 */
#include "koncentratorfr.h"

#include "legacy/koncentrator.h"
#include "legacy/portfr.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

KoncentratorFr::KoncentratorFr(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("KoncentratorFr"));
    resize(183, 329);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("opis"));
    QFont font = m_name->font();
    font.setWeight(87);
    m_name->setFont(font);
    layout->addWidget(m_name);
    m_input = new QLabel(this);
    layout->addWidget(m_input);
    m_master = new PortFr(this);
    layout->addWidget(m_master);
    m_output = new QLabel(this);
    layout->addWidget(m_output);
    for (PortFr *&frame : m_channels) {
        frame = new PortFr(this);
        layout->addWidget(frame);
    }
    layout->addStretch();
    retranslate();
    // The name is set outside retranslate, so a language change leaves the name of the shown
    // concentrator alone.
    m_name->setText(tr("Opis"));
}

void KoncentratorFr::retranslate()
{
    setWindowTitle(tr("Form"));
    m_input->setText(tr("Ulazni kanal"));
    m_output->setText(tr("Izlazni kanali"));
}

void KoncentratorFr::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void KoncentratorFr::setKoncentrator(Koncentrator *koncentrator)
{
    m_koncentrator = koncentrator;
    if (!koncentrator)
        return;
    m_name->setText(koncentrator->Opis);
    if (koncentrator->master())
        m_master->setPort(koncentrator->master());
    // Koncentrator::channels must not exceed the eight entries of m_channels. A channel without a
    // port leaves its frame on the former one.
    for (int channel = 0; channel < Koncentrator::channels; ++channel) {
        if (koncentrator->slave(channel))
            m_channels[channel]->setPort(koncentrator->slave(channel));
    }
}

void KoncentratorFr::Prikazi()
{
    m_master->Prikazi();
    for (PortFr *frame : m_channels)
        frame->Prikazi();
}
