#pragma once

#include "documents/addressform.h"
#include "gui/responsivewidget.h"

#include <QDate>

class DeliveryType;
class QDateEdit;

// The delivery tab of a sale: date and delivery type in front of the address.
class DeliveryAddressForm : public AddressForm, public ResponsiveWidget
{
    Q_OBJECT

public:
    explicit DeliveryAddressForm(QWidget *parent = nullptr);
    ~DeliveryAddressForm() override;

    void responsive() override;
    // The type chosen at the last save; a row of DeliveryTypeModel, not owned.
    DeliveryType *type() const { return m_type; }
    // The date shown in the date field.
    QDate date() const;

public slots:
    void on_save_clicked() override;
    void on_remove_clicked() override;
    void on_revert_clicked() override;
    void setType(DeliveryType *type);
    void setDate(const QDate &date);

private:
    DeliveryType *m_type = nullptr;
    QDate m_date;
    QDateEdit *m_dateField = nullptr;
    QComboBox *m_typeField = nullptr;
};
