/*
 * Declares the widget through which one recycler is watched and driven by hand. The recycler can
 * be named by id or handed over as an object, the display slots take its figures, and the button
 * slots stand beside request(), which carries a command name and an amount.
 */
#pragma once

#include "cash/cashrecycler.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class CashRecycler;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QToolButton;
class Timer;

// Service panel of one recycler: its state, money and transaction figures polled ten times a second, and the host
// protocol's commands, sent in-process.
class CashRecyclerForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString recyclerId READ recyclerId WRITE setRecyclerId NOTIFY recyclerIdChanged)

public:
    // Invokable so that Qt's meta-object system can construct the form by its class.
    Q_INVOKABLE explicit CashRecyclerForm(QWidget *parent = nullptr);
    ~CashRecyclerForm() override;

    QString recyclerId() const { return m_recyclerId; }
    CashRecycler *recycler() const { return m_recycler; }

signals:
    void recyclerIdChanged(QString recyclerId);

public slots:
    void setRecyclerId(QString recyclerId);
    void setRecycler(QObject *recycler);
    void display();
    void displayRecycler(QJsonObject status);
    void request(QString command, double amount);
    // For commands that carry no money; the amount goes out as 0.
    void request(QString command) { request(command, 0); }

    // These names follow Qt's on_<object>_<signal> pattern, which connectSlotsByName matches to
    // child object names, so renaming a slot breaks such a link.
    void on_btnCharge_clicked();
    void on_btnReturn_clicked();
    void on_btnFill_clicked();
    void on_btnCashout_clicked();
    void on_btnAccept_clicked();
    void on_btnReject_clicked();

private:
    QToolButton *commandButton(const char *name, const char *text, const QString &icon);

    // Becomes null by itself when the recycler is destroyed, so check it before each use.
    QPointer<CashRecycler> m_recycler;
    QString m_recyclerId;
    Timer *m_poll = nullptr;

    QLabel *m_name = nullptr;
    QLineEdit *m_recycableValue = nullptr;
    QLineEdit *m_cashBoxValue = nullptr;
    QDoubleSpinBox *m_amount = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_session = nullptr;
    QLineEdit *m_chargeValue = nullptr;
    QLineEdit *m_escrowValue = nullptr;
    QLineEdit *m_changeValue = nullptr;
    QLineEdit *m_returnableValue = nullptr;
    QLineEdit *m_returnedValue = nullptr;
    QLineEdit *m_remainValue = nullptr;
    QLabel *m_message = nullptr;
};
