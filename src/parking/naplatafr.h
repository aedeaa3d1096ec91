#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

// The older cashier's parking payment panel: its fields and buttons as laid out, without actions.
class NaplataFr : public QWidget
{
    Q_OBJECT

public:
    explicit NaplataFr(QWidget *parent = nullptr);
    ~NaplataFr() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts of every widget, again after a change of language.
    void retranslate();

    QPlainTextEdit *m_log = nullptr;
    QLabel *m_label = nullptr;
    QComboBox *m_list = nullptr;
    QToolButton *m_ticket = nullptr;
    QCheckBox *m_entry = nullptr;
    QCheckBox *m_exit = nullptr;
    QCheckBox *m_receipt = nullptr;
    QLabel *m_validTo = nullptr;
    QLabel *m_now = nullptr;
    QLabel *m_duration = nullptr;
    QLabel *m_tariff = nullptr;
    QLabel *m_amount = nullptr;
    QCheckBox *m_penalty = nullptr;
    QToolButton *m_receiptButton = nullptr;
    QToolButton *m_barrier = nullptr;
    QToolButton *m_card = nullptr;
};
