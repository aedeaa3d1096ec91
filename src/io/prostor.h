#pragma once

#include <QObject>
#include <QString>

// A space that counts what is inside it from entries and exits, within optional limits.
class Prostor : public QObject
{
    Q_OBJECT

public:
    Prostor();

    long id() const { return m_id; }
    void setId(long id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    long stanje() const { return m_stanje; }
    long donjaGranica() const { return m_donjaGranica; }
    long gornjaGranica() const { return m_gornjaGranica; }
    // Equal limits mean no limit; a lower limit above the upper one is refused.
    bool setGranice(long donja, long gornja);

    void dodajPodProstor(Prostor *prostor);
    void dodajNadProstor(Prostor *prostor);
    Prostor *podProstor() const { return m_imaPodProstor ? m_podProstor : nullptr; }
    Prostor *nadProstor() const { return m_imaNadProstor ? m_nadProstor : nullptr; }

signals:
    void novoStanje(long stanje);

public slots:
    void postaviStanje(long stanje);
    void onUlaz(long koliko);
    void onIzlaz(long koliko);

private:
    bool imaGranice() const { return m_donjaGranica != m_gornjaGranica; }

    long m_id = -1;
    QString m_name = QStringLiteral("-");
    long m_donjaGranica = 0;
    long m_gornjaGranica = 0;
    long m_stanje = 0;
    Prostor *m_podProstor = nullptr;
    bool m_imaPodProstor = false;
    Prostor *m_nadProstor = nullptr;
    bool m_imaNadProstor = false;
};
