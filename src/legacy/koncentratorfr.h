#pragma once

#include <QPointer>
#include <QWidget>

class Koncentrator;
class PortFr;
class QLabel;

// Shows a concentrator: its name, the frame of its master port and the frames of its eight channels.
class KoncentratorFr : public QWidget
{
    Q_OBJECT

public:
    explicit KoncentratorFr(QWidget *parent = nullptr);

    void setKoncentrator(Koncentrator *koncentrator);
    QLabel *naziv() const { return m_name; }
    PortFr *masterFrame() const { return m_master; }
    PortFr *channelFrame(int channel) const { return m_channels[channel]; }

public slots:
    void Prikazi();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QPointer<Koncentrator> m_koncentrator;
    QLabel *m_name;
    QLabel *m_input;
    QLabel *m_output;
    PortFr *m_master;
    PortFr *m_channels[8];
};
