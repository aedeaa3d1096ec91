/*
 * Declares a frame that watches a printer through guarded pointers and shows the result in its
 * child widgets. The button and the check boxes are public, but a box ticked from outside lasts
 * only until Prikazi next runs with a printer set.
 */
#pragma once

#include "legacy/camelw.h"
#include "legacy/customw.h"
#include "legacy/portfr.h"
#include "legacy/stampac.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QHBoxLayout;
class QToolButton;

// Status frame of an older printer: its four flags, its port, and the driver's detail window.
class StampacFr : public QFrame
{
    Q_OBJECT

public:
    explicit StampacFr(QWidget *parent = nullptr);

    void setStampac(Stampac *stampac);
    void setCamel(Camel *camel);
    void getStatus();

    PortFr *portFrame() const { return m_portFr; }
    CamelW *camelWindow() const { return m_camelW; }
    CustomW *customWindow() const { return m_customW; }

    QToolButton *Detalji;
    QCheckBox *opstaGreska;
    QCheckBox *maloPapira;
    QCheckBox *zauzet;
    QCheckBox *nemaPapira;

public slots:
    void Prikazi();
    void Prikazi(int ms);
    void DeleteWindow();

private slots:
    void on_Detalji_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    // Guarded, because the printer, its driver and the windows can be deleted while the frame
    // lives on.
    QPointer<Stampac> m_stampac;
    QPointer<PortFr> m_portFr;
    QPointer<Camel> m_camel;
    QPointer<CamelW> m_camelW;
    QPointer<CustomW> m_customW;
    // Nested into the frame's main layout by the constructor, which ties its lifetime to the
    // frame.
    QHBoxLayout *m_portLayout;
};
