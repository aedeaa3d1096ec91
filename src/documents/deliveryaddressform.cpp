/*
 * Extends the address form with a delivery date and type in the grid row above the address. Saving
 * and removing refuse a read-only form first, then update the delivery's own values and pass on to
 * the base form.
 */
#include "deliveryaddressform.h"

#include "core/clock.h"
#include "documents/deliverytype.h"
#include "documents/deliverytypemodel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QToolButton>

DeliveryAddressForm::DeliveryAddressForm(QWidget *parent)
    : AddressForm(parent, 1)
{
    setObjectName(QStringLiteral("DeliveryAddressForm"));
    setWindowTitle(QStringLiteral("Isporuka"));
    m_dateField = new QDateEdit(this);
    m_dateField->setObjectName(QStringLiteral("date"));
    m_dateField->setCalendarPopup(true);
    m_dateField->setCurrentSection(QDateTimeEdit::DaySection);
    m_dateField->setDate(Clock::today());
    m_typeField = new QComboBox(this);
    m_typeField->setObjectName(QStringLiteral("type"));
    // The combo shows the model's rows directly, so a combo index is also a row number; setType
    // and saving rely on this.
    m_typeField->setModel(DeliveryTypeModel::instance());
    m_typeField->setModelColumn(1);
    m_grid->addWidget(m_dateField, 0, 0);
    m_grid->addWidget(m_typeField, 0, 1);
    setTabOrder(m_dateField, m_typeField);
    m_dateField->setFocus();
    m_dateField->selectAll();
    if (ResponsiveWidget::isResponsive)
        responsive();
}

DeliveryAddressForm::~DeliveryAddressForm() = default;

void DeliveryAddressForm::responsive()
{
    for (QToolButton *button : { m_cancel, m_remove, m_save, m_revert })
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QDate DeliveryAddressForm::date() const
{
    return m_dateField->date();
}

void DeliveryAddressForm::setType(DeliveryType *type)
{
    // Null leaves the current choice as it is.
    if (!type)
        return;
    m_typeField->setCurrentIndex(DeliveryTypeModel::instance()->rows.indexOf(type));
}

void DeliveryAddressForm::setDate(const QDate &date)
{
    m_date = date;
    // The date field ignores an invalid date and would go on showing the previous one, so today is
    // shown instead; m_date keeps the value as given.
    m_dateField->setDate(date.isValid() ? date : Clock::today());
}

void DeliveryAddressForm::on_save_clicked()
{
    if (refuseReadOnly())
        return;
    // Taken before the base form saves, so the chosen type is already held while that runs.
    m_type = DeliveryTypeModel::instance()->at(m_typeField->currentIndex());
    AddressForm::on_save_clicked();
}

void DeliveryAddressForm::on_remove_clicked()
{
    if (refuseReadOnly())
        return;
    m_type = nullptr;
    m_dateField->setDate(Clock::today());
    AddressForm::on_remove_clicked();
}

void DeliveryAddressForm::on_revert_clicked()
{
    setType(m_type);
    setAddress(addressRecord());
    setDate(m_date);
}
