#pragma once

#include "legacy/camel.h"
#include "legacy/camelw.h"
#include "legacy/portfr.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;

// Small status panel of the older fiscal printer: its three error flags.
class CamelFr : public QWidget
{
    Q_OBJECT

public:
    explicit CamelFr(QWidget *parent = nullptr);

    void DodijeliCamel(Camel *camel);

    QLabel *Naslov;
    QLabel *label;
    QWidget *portFrame;
    QCheckBox *opstaGreska;
    QCheckBox *nemaPapira;
    QCheckBox *greskaDisplej;

public slots:
    void Prikazi();
    void Prikazi(int ms);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    // Nothing creates these two: they stay empty.
    QPointer<PortFr> m_portFr;
    QPointer<CamelW> m_window;
    QPointer<Camel> m_camel;
};
