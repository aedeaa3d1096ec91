#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include "legacy/cport.h"
namespace Ui {
class PortW;
}

// Monitor and terminal window of an older port: its settings, modem lines and a time-stamped log of every
// chunk received and sent; typed lines are sent, or injected as if received.
class PortW : public QFrame
{
    Q_OBJECT

public:
    enum Mode { ModeCRLF = 0, ModeCR = 1, ModeLF = 2, ModeHEX = 3, ModeNone = 4 };

    explicit PortW(QWidget *parent = nullptr);
    ~PortW() override;

    void setPort(CPort *port);
    CPort *port() const { return m_port; }

    // Replaces the backslash escapes of a typed line.
    static QByteArray unescape(QByteArray bytes);
    // Completes a line by a sending or reception mode (-1: no selection).
    static QByteArray complete(QByteArray bytes, int mode);
    // The bytes as the log shows them in a log mode.
    static QByteArray format(const QByteArray &bytes, int logMode);

signals:
    void simPaket(QByteArray pkt);

public slots:
    void Prikazi();
    void StigaoPaket(QByteArray pkt);
    void PoslatPaket(QByteArray pkt);

private slots:
    void on_Otvori_clicked();
    void on_Zatvori_clicked();
    void on_toolButton_clicked();
    void on_rts_clicked(bool checked);
    void on_dtr_clicked(bool checked);
    void on_ehoTX_clicked(bool checked);
    void on_ehoRX_clicked(bool checked);
    void on_logTX_toggled(bool checked);
    void on_logRX_toggled(bool checked);
    void on_vrsta_textChanged(const QString &text);
    void on_port_textChanged(const QString &text);
    void on_baud_textChanged(const QString &text);
    void on_adresa_textChanged(const QString &text);
    void on_opis_textChanged(const QString &text);
    void on_Predaja_returnPressed();
    void on_Prijem_returnPressed();
    void on_Predaja_editingFinished() { }

protected:
    void changeEvent(QEvent *event) override;

private:
    void appendText(const QString &text);

    Ui::PortW *ui;
    QPointer<CPort> m_port;
    QList<QMetaObject::Connection> m_connections;
    QDateTime m_lastReception;
    bool m_lastWasSending = false;
};
