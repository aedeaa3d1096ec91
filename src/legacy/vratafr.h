#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class Vrata;

// Shows one door: its picture, seconds since the permission, seconds open, seconds over the limit, and the
// button that mutes its alarm.
class VrataFr : public QWidget
{
    Q_OBJECT

public:
    explicit VrataFr(QWidget *parent = nullptr);

    void DodijeliVrata(Vrata *vrata);
    // The picture shown, empty before the first refresh with a door.
    QString picture() const { return m_picture; }

    QLabel *vrata;
    QLabel *naslov;
    QLabel *l_dozvola;
    QLabel *dozvola;
    QLabel *l_otvorena;
    QLabel *otvorena;
    QLabel *l_alarm;
    QToolButton *mute;
    QLabel *alarm;

public slots:
    void Prikazi();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showPicture(const QString &path);

    QPointer<Vrata> m_vrata;
    QString m_picture;
};
