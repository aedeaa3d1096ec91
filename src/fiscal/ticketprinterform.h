#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class TicketPrinterForm;
}

// Status panel of one ticket printer: its name, whether it prints and how the last ticket ended; two
// hidden buttons make the printer announce a finished or a failed ticket.
class TicketPrinterForm : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TicketPrinterForm(QWidget *parent = nullptr);
    ~TicketPrinterForm() override;

public slots:
    void setViewee(QString viewee);
    void busyChanged(bool busy);
    void ticketCompleted();
    void ticketFailed();
    void showControls();
    void hideControls();

private:
    Ui::TicketPrinterForm *ui;
};
