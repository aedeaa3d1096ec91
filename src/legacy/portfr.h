#pragma once

#include "legacy/portw.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QTime>

#include "legacy/cport.h"
class QLabel;

// Small frame of an older port: lamps for bytes received and sent in the last 100 ms and the port's
// description, blinking while the port is closed; a double click opens the port's monitor window.
class PortFr : public QFrame
{
    Q_OBJECT

public:
    explicit PortFr(QWidget *parent = nullptr);

    // Rebinds an open monitor window as well.
    void setPort(CPort *port);
    PortW *monitor() const { return m_window; }

    // The shown port; an owner may assign it directly, leaving an open monitor window on its old port.
    QPointer<CPort> port;
    QLabel *rx;
    QLabel *tx;
    QLabel *opis;

public slots:
    void Prikazi();
    void DeleteWindow();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QPointer<PortW> m_window;
    QDateTime m_blinkStart;
};
