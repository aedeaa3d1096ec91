/*
 * Keeps a running count that entries raise and exits lower, and emits novoStanje after each
 * update, even when a limit left the count as it was.
 */
#include "prostor.h"
#include "io/iolog.h"

#include <QDebug>

Prostor::Prostor()
    : QObject(nullptr)
{
}

bool Prostor::setGranice(long donja, long gornja)
{
    if (donja > gornja) {
        qCWarning(lcIo) << m_name << "donja granica" << donja << "veca od gornje" << gornja;
        return false;
    }
    m_donjaGranica = donja;
    m_gornjaGranica = gornja;
    return true;
}

void Prostor::dodajPodProstor(Prostor *prostor)
{
    m_podProstor = prostor;
    m_imaPodProstor = true;
}

void Prostor::dodajNadProstor(Prostor *prostor)
{
    m_nadProstor = prostor;
    m_imaNadProstor = true;
}

void Prostor::postaviStanje(long stanje)
{
    m_stanje = imaGranice() ? qBound(0L, stanje, m_gornjaGranica) : stanje;
    emit novoStanje(m_stanje);
}

void Prostor::onUlaz(long koliko)
{
    m_stanje += koliko;
    // With an upper limit of 10, an entry of 3 at a count of 9 gives 10; the surplus is forgotten,
    // so a later exit of 3 gives 7.
    if (imaGranice() && m_stanje > m_gornjaGranica)
        m_stanje = m_gornjaGranica;
    emit novoStanje(m_stanje);
}

void Prostor::onIzlaz(long koliko)
{
    m_stanje -= koliko;
    if (imaGranice() && m_stanje < m_donjaGranica)
        m_stanje = m_donjaGranica;
    emit novoStanje(m_stanje);
}
