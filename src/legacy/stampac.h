#pragma once

#include "legacy/camel.h"
#include "legacy/cport.h"
#include "legacy/custom.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Printer of the older framework: its kind, its driver, four status flags; the ticket operations go to the
// Custom driver whatever the kind.
class Stampac : public QObject
{
    Q_OBJECT

public:
    enum EVrstaStampaca { StampacNULL = 0, StampacCAMEL = 1, StampacDATECS = 2, StampacCUSTOM = 3, StampacEPSON = 4 };

    Stampac();
    explicit Stampac(EVrstaStampaca vrsta);

    void GetStatus();
    void Init();
    void Tekst(QString txt);
    void BarKod(QString txt);
    void FontNaslov();
    void FontNormal();
    void FontSmall();
    void PotpunoRezanje();
    void DjelimicnoRezanje();
    void PotvrdiStampu();

    static void NapraviTabele();

    QPointer<CPort> port;
    bool opstaGreska = false;
    bool zauzet = false;
    bool nemaPapira = false;
    bool maloPapira = false;
    QPointer<Camel> camel;
    QPointer<Custom> custom;
    EVrstaStampaca vrsta = StampacNULL;

public slots:
    void StatusStampaca(uchar status);
};
