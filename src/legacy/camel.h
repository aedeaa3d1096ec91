#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "legacy/cport.h"

// Older fiscal printer driver: commands wait in a ring of 128 slots and go out one per answer from the poll
// step, framed STX, data, ETX, LRC; the printer's control bytes and status frames move the ring on, repeat the
// command or set the status flags the widgets show.
class Camel : public QObject
{
    Q_OBJECT

public:
    static constexpr int ringSize = 128;

    Camel();

    void setPort(CPort *port);
    CPort *port() const { return m_port; }

    // Settings of the open and login commands; the passwords have no built-in value.
    void setPrinterId(int id) { m_printerId = id; }
    int printerId() const { return m_printerId; }
    void setOperatorPassword(const QString &password) { m_operatorPassword = password; }
    void setCashierPassword(const QString &password) { m_cashierPassword = password; }

    void askStatus1();
    void askStatus2();
    void askInfo1();
    void askInfo2();
    void askInfo3();
    void askX();
    void askZ();
    void askArtikli();
    void OtvoriStampac(int ids, QString pass);
    void ZatvoriStampac();
    void PrijaviKasira(QString pass);
    void OdjaviKasira();
    void PonistiGreske();
    void DodajArtikal(unsigned long id, float kolicina);
    void PotvrdiPlacanje(char vrsta);

    // False when 127 commands already wait: the ring is left as it was.
    bool DodajKomandu(QByteArray *komanda);
    void PosaljiKomandu(QByteArray *komanda);
    void IdiNaSledecuKomandu();
    void PotvrdiRacun();
    void PonistiRacun();
    bool TestPort();
    void ObradiPaket(unsigned char *paket, int duzina);

    // The command as framed for the printer: STX, bytes, ETX, LRC from 0x20 to 0x7F, else as it is.
    static QByteArray frame(const QByteArray &command);
    // The packet with the five password digits of an open, login or cashier definition command hidden.
    static QByteArray masked(const QByteArray &packet);

    int pending() const { return (m_write - m_read + ringSize) % ringSize; }
    int writeIndex() const { return m_write; }
    int readIndex() const { return m_read; }
    QByteArray command(int slot) const { return m_ring[slot % ringSize]; }
    QByteArray lastFrame() const { return m_lastFrame; }
    bool active() const { return m_active; }
    int retries() const { return m_retries; }

    unsigned long brojRacuna = 0;
    bool povezan = false;
    bool spreman = false;

    bool otvorenFiskalni = false;
    bool otvorenNefiskalni = false;
    bool bufferPun = false;
    bool memorijaPuna = false;
    bool memorijaPriKraju = false;
    bool fiskalniMod = false;
    bool errOpstaGreska = false;
    bool errPapir = false;
    bool errDisplej = false;
    bool errFiskalnaGreska = false;
    bool errGreskaMemorije = false;
    bool errMemorijaPuna = false;
    bool errIznos = false;
    bool errPorez = false;
    bool errKorisnik = false;
    bool errKomanda = false;
    bool fpOtvoren = false;
    bool senzorFioke = false;
    bool nemaFirme = false;

signals:
    void StigaoPaket(QByteArray pkt);
    void PoslatPaket(QByteArray pkt);
    void StampaRacuna(unsigned long broj, bool odstampan);
    void StampacZauzet(bool zauzet);
    void StampacZakljucen(int stanje);

public slots:
    void PrimiZnak(uchar znak);
    void PrimiPaket(QByteArray pkt);
    void Prozivka();

private:
    void queue(const QByteArray &command);
    void startOver();
    void statusAnswer(const unsigned char *paket);

    QDateTime m_lastAnswer;
    QDateTime m_lastSend;
    QDateTime m_lastPoll;
    QPointer<CPort> m_port;
    unsigned char m_rx[256] = {};
    int m_length = 0;
    bool m_inFrame = false;
    int m_retries = 0;
    QByteArray m_answer;
    QByteArray m_lastFrame;
    QByteArray m_ring[ringSize];
    quint8 m_write = 0;
    quint8 m_read = 0;
    bool m_active = false;
    bool m_etx = false;
    int m_printerId = 1;
    QString m_operatorPassword;
    QString m_cashierPassword;
};
