#pragma once

#include "catalogue/discount.h"

#include <QDialog>
#include <QWidget>

class DiscountModel;
class LineEdit;
class NumpadLineEdit;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSortFilterProxyModel;
class QToolButton;

// Picks one of today's discounts for the sale, with its percent or amount, reference and apply mode.
// Accepted with selectedDiscount set: apply it; accepted with null: remove the lines' discounts.
class AddDiscountForm : public QDialog
{
    Q_OBJECT

public:
    explicit AddDiscountForm(QWidget *parent = nullptr);

    // Valid only after an accepted exec(); points into the dialog or the discount model.
    Discount *selectedDiscount = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void nextApplyType();
    void nextDiscount();

private slots:
    void on_discount_currentIndexChanged(int index);
    void on_add_clicked();
    void on_back_clicked();
    void on_remove_clicked();

private:
    Discount *discountAt(int index) const;

    Discount m_result;
    DiscountModel *m_model = nullptr;
    QSortFilterProxyModel *m_list = nullptr;
    QButtonGroup *m_applyGroup = nullptr;

    QGroupBox *m_apply = nullptr;
    QRadioButton *m_applyReplace = nullptr;
    QRadioButton *m_applyBase = nullptr;
    QRadioButton *m_applyDiscount = nullptr;
    QComboBox *m_discount = nullptr;
    NumpadLineEdit *m_percent = nullptr;
    NumpadLineEdit *m_amount = nullptr;
    LineEdit *m_reference = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_add = nullptr;
};

// A discount list with amount fields and buttons; it has no behaviour of its own.
class SelectDiscountForm : public QWidget
{
    Q_OBJECT

public:
    explicit SelectDiscountForm(QWidget *parent = nullptr);
};
