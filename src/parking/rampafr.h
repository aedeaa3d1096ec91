/*
 * Declares the widget through which an operator watches and drives one barrier. Setter slots bring
 * the barrier's mode, command and state in, click slots carry the operator's choices out, and the
 * output slots receive value and wish changes of the lines. The widget refers to its Rampa and
 * ParkingGate through guarded pointers. Each of the four shortcut keys is a property backed by a
 * string and an action that bindKey handles together.
 */
#pragma once

#include "gui/layout.h"
#include "parking/barrier.h"
#include "parking/parkinggate.h"
#include "parking/rampa.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// Pointers and signatures need only these names. The barrier header is included in full because
// its nested enums are passed by value below.
class CheckBox2;
class DigitalInput;
class QAction;
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimer;
class QVBoxLayout;

// The operator panel of one barrier: mode, command, state, lines and a lane picture with the pass countdown;
// the operator drives the barrier by mouse or keys, and with simulate on drives its lines by hand.
class RampaFr : public QWidget, public Layout
{
    Q_OBJECT
    Q_PROPERTY(bool simulate READ simulate WRITE setSimulate NOTIFY simulateChanged)
    Q_PROPERTY(QString openKey READ openKey WRITE setOpenKey NOTIFY openKeyChanged)
    Q_PROPERTY(QString closeKey READ closeKey WRITE setCloseKey NOTIFY closeKeyChanged)
    Q_PROPERTY(QString passKey READ passKey WRITE setPassKey NOTIFY passKeyChanged)
    Q_PROPERTY(QString stopKey READ stopKey WRITE setStopKey NOTIFY stopKeyChanged)

public:
    Q_INVOKABLE explicit RampaFr(QWidget *parent = nullptr);
    ~RampaFr() override;

    bool simulate() const { return m_simulate; }
    QString openKey() const { return m_openKey; }
    QString closeKey() const { return m_closeKey; }
    QString passKey() const { return m_passKey; }
    QString stopKey() const { return m_stopKey; }
    Rampa *controller() const { return m_controller; }
    // Null until a gate is set and again once that gate is destroyed, so callers must check it;
    // controller() behaves the same way.
    ParkingGate *barrier() const { return m_barrier; }

signals:
    void simulateChanged(bool simulate);
    void openKeyChanged(QString key);
    void closeKeyChanged(QString key);
    void passKeyChanged(QString key);
    void stopKeyChanged(QString key);

public slots:
    void setSimulate(bool simulate);
    void setOpenKey(QString key);
    void setCloseKey(QString key);
    void setPassKey(QString key);
    void setStopKey(QString key);
    void setViewee(QString viewee);
    void setMode(Barrier::Mode mode);
    void setCommand(Barrier::Command cmd);
    void setState(Barrier::State state);
    void passTimerStarted(int ms);
    void passTimerStopped();
    void Prikazi();
    void refresh();
    void add(QString widget, int location) override;
    void add(QString widget);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    // The on_name_signal pattern is the one QMetaObject::connectSlotsByName matches against child
    // object names, so a rename on either side can break such a connection without a compile
    // error.
    void on_open_clicked();
    void on_close_clicked();
    void on_pass_clicked();
    void on_read_clicked();
    void on_automatic_clicked();
    void on_holdOpen_clicked();
    void on_holdClose_clicked();
    void on_manual_clicked();
    void on_Taster_clicked();
    void on_PetljaT_clicked();
    void on_Podignuta_clicked();
    void on_Spustena_clicked();
    void on_Barijera_clicked();
    void on_PetljaP_clicked();
    // An output reports its wish and its value apart: RemoteGPIO, for one, takes over the value
    // only after the write succeeded, so the two can differ for a while or after a failure.
    void on_outOpen_valueChanged(bool v);
    void on_outOpen_wantedChanged(bool v);
    void on_outClose_valueChanged(bool v);
    void on_outClose_wantedChanged(bool v);
    void on_outSemaphore_valueChanged(bool v);
    void on_outSemaphore_wantedChanged(bool v);

private:
    struct Form;

    void buildForm();
    void retranslate();
    void command(const char *text, Barrier::Command cmd);
    void mode(const char *text, Barrier::Mode mode);
    // Inverts a gate input in simulation and lets the gate act on it.
    void toggle(DigitalInput *(ParkingGate::*role)() const);
    void setCloseText(const QString &text);
    bool simulating() const;
    // Binds a key to a button: the action on first use, its shortcut, the button's text.
    bool bindKey(QString &current, const QString &key, QAction *&action, QAbstractButton *button,
                 const QString &caption, void (RampaFr::*slot)());

    // The form is only declared in this header, so code that deletes it or reaches into it needs
    // the full definition. Like m_refreshTimer, it has no initializer here, so the constructor has
    // to set it.
    Form *ui;
    // QPointer turns null when its object is destroyed, which keeps the panel from holding a
    // dangling pointer; it doesn't own the object.
    QPointer<Rampa> m_controller;
    QPointer<ParkingGate> m_barrier;
    bool m_simulate = false;
    QString m_openKey;
    QString m_closeKey;
    QString m_passKey;
    QString m_stopKey;
    // Null until a key is first bound. bindKey takes the action and the key string by reference,
    // so one routine can fill in whichever pair it is handed.
    QAction *m_openAction = nullptr;
    QAction *m_closeAction = nullptr;
    QAction *m_passAction = nullptr;
    QAction *m_stopAction = nullptr;
    QTimer *m_refreshTimer;
};
