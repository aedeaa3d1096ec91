#pragma once

#include <QByteArray>
#include <QWidget>

class Datecs;
class QEvent;

namespace Ui {
class DatecsW;
}

// Service window of one Datecs printer: a log of the frames to and from it, status indicators and a tab of
// manual commands (only the log is live).
class DatecsW : public QWidget
{
    Q_OBJECT

public:
    explicit DatecsW(QWidget *parent = nullptr);
    ~DatecsW() override;

    void DodijeliDatecs(Datecs *datecs);
    // One line of the log: the time underlined, a tab, the marker and the bytes up to the first zero byte.
    static QString logLine(const QString &marker, const QByteArray &data);

public slots:
    void PaketRX(QByteArray data);
    void PaketTX(QByteArray data);
    void Prikazi();
    void Prikazi(int);
    void on_PosaljiKomandu_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void append(const QString &marker, const QByteArray &data);

    Ui::DatecsW *ui;
    Datecs *m_datecs = nullptr;
};
