#pragma once

#include "legacy/camel.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ui {
class CamelW;
}

// Service window of the older fiscal printer: every status flag and the ring's positions, a log of answers and
// sent packets, manual commands in hexadecimal, open, close, cashier login, reports and the info answers split
// into their fields.
class CamelW : public QWidget
{
    Q_OBJECT

public:
    explicit CamelW(QWidget *parent = nullptr);
    ~CamelW() override;

    // Adds the connections of the driver's answers and sent packets on every call.
    void DodijeliCamel(Camel *camel);
    Camel *camel() const { return m_camel; }

    // The bytes of a text written in hexadecimal; a lone digit before any other character is dropped, and the
    // count wraps at 256.
    static QByteArray hexBytes(const QString &text);
    // The slices of an info answer ("S1", "S2" or "S3" first) by field name; empty for any other answer.
    static QList<QPair<QString, QByteArray>> infoFields(const QByteArray &answer);

public slots:
    void Prikazi();
    void Prikazi(int ms);
    void PaketRX(QByteArray pkt);
    void PaketTX(QByteArray pkt);

private slots:
    void on_toolButton_3_clicked();
    void on_Artikli_clicked();
    void on_ZIzvjestaj_clicked();
    void on_XIzvjestaj_clicked();
    void on_DefinisiKasira_clicked();
    void on_OdjaviKasira_clicked();
    void on_PrijaviKasira_clicked();
    void on_ZatvoriStampac_clicked();
    void on_OtvoriStampac_clicked();
    void on_PosaljiHEX_clicked();
    void on_info1_clicked();
    void on_info2_clicked();
    void on_ENQ2_clicked();
    void on_info3_clicked();
    void on_ENQ_clicked();
    void on_PosaljiKomandu_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Runs the action on the driver, then starts sending.
    template<typename F> void queue(F action);
    void appendLine(const QString &html);

    Ui::CamelW *ui;
    QPointer<Camel> m_camel;
    QByteArray m_lastAnswer;
};
