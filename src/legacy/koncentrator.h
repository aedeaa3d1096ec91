#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class CPort;

// Shares one older port, the master, among eight slave ports: each slave's packets leave the master behind
// the channel selector "~" and the channel digit, and the master's bytes reach the slave of their channel.
class Koncentrator : public QObject
{
    Q_OBJECT

public:
    static constexpr int channels = 8;
    static QMap<int, Koncentrator *> mapa;

    Koncentrator();

    void setMasterPort(CPort *port);
    void setSlavePort(CPort *port, int channel);
    void PrimiZnak(char znak);
    void PosaljiPaket(QByteArray *pkt, unsigned char kanal);

    CPort *master() const { return m_master; }
    CPort *slave(int channel) const { return channel >= 0 && channel < channels ? m_slaves[channel] : nullptr; }

    static void NapraviTabele();
    static void DefinisiKoncentratore();

    int ID = 0;
    QString Opis;

public slots:
    void PrimiPaket(QByteArray pkt);
    void PosaljiPaket0(QByteArray pkt);
    void PosaljiPaket1(QByteArray pkt);
    void PosaljiPaket2(QByteArray pkt);
    void PosaljiPaket3(QByteArray pkt);
    void PosaljiPaket4(QByteArray pkt);
    void PosaljiPaket5(QByteArray pkt);
    void PosaljiPaket6(QByteArray pkt);
    void PosaljiPaket7(QByteArray pkt);

private:
    void deliver(char byte);

    char m_channel = 0;
    char m_escape = 0;
    CPort *m_master = nullptr;
    CPort *m_slaves[channels] = {};
};
