#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

// Supervises one door: decides whether an opening was covered by a recent permission, raises the alarm when
// the door stays open too long and logs every opening in VrataLog.
class Vrata : public QObject
{
    Q_OBJECT

public:
    static QMap<int, Vrata *> mapa;

    Vrata();

    void dbLogOtvorena();
    void dbLogZatvorena();

    static void NapraviTabele();
    static void DefinisiVrata();

    int ID = 0;
    quint32 logID = 0;
    quint32 imeID = 0;
    bool otvorena = false;
    bool alarm = false;
    bool mute = false;
    QDateTime dtDozvola;
    QDateTime dtOtvorena;
    QDateTime dtZatvorena;
    QString Opis = QStringLiteral("Vrata");
    int SecDozvola = 15;
    int SecOtvorena = 15;

signals:
    void Alarm(bool on);
    void Otvorena(bool open);
    void OtvorenaRucno();

public slots:
    void NovoStanje(bool open);
    void Dozvola(uint ime);
    void AlarmMute(bool on);
};
