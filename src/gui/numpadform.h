#pragma once

#include "responsivewidget.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;

namespace Ui {
class NumpadForm;
}

// On-screen numeric keypad in a dialog of its own: run it modally, then read the accepted number in value.
class NumpadForm : public QDialog, public ResponsiveWidget
{
    Q_OBJECT

public:
    explicit NumpadForm(QWidget *parent = nullptr);
    ~NumpadForm() override;

    // Keys work on this line edit instead of the own field; Enter then emits its returnPressed.
    void setLineEdit(QLineEdit *lineEdit);
    void responsive() override;

    // Runs the keypad modally, or hands it to the runner set with setExecHandler.
    int exec() override;

    // The number rule of the keypad: a double in the C locale, "." as the decimal point, blanks around it.
    static double toNumber(const QString &text, bool *ok);
    // Top left corner of a dialog of that size centred on the pointer and kept on the desktop.
    static QPoint placement(const QPoint &pointer, const QSize &size, const QSize &desktop);

    // Replaces the modal run (for tests); an empty handler restores it.
    using ExecHandler = std::function<int(NumpadForm *)>;
    static void setExecHandler(ExecHandler handler);

    // The number text that Enter accepted; empty until then.
    QString value;

public slots:
    void setNumber(QString text);
    void paste(QString text);

private slots:
    void on_digit0_clicked();
    void on_digit1_clicked();
    void on_digit2_clicked();
    void on_digit3_clicked();
    void on_digit4_clicked();
    void on_digit5_clicked();
    void on_digit6_clicked();
    void on_digit7_clicked();
    void on_digit8_clicked();
    void on_digit9_clicked();
    void on_comma_clicked();
    void on_backspace_clicked();
    void on_cancel_clicked();
    void on_enter_clicked();

private:
    QLineEdit *target() const;

    Ui::NumpadForm *ui;
    QPointer<QLineEdit> m_lineEdit;
    static ExecHandler s_execHandler;
};
