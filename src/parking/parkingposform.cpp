/*
 * Builds a form holding one table, which stays empty until a model is set on it through
 * tableView().
 */
#include "parkingposform.h"

#include <QAbstractItemView>
#include <QMetaObject>
#include <QTableView>

ParkingPOSForm::ParkingPOSForm(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ParkingPOSForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(569, 359);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // No layout manages the table, so it keeps this size when the form is resized; initially 569 -
    // (26 + 521) leaves 22 pixels at the right.
    m_tableView->setGeometry(26, 28, 521, 311);
    m_tableView->setStyleSheet(QString());
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Looks children up by object name, so it must follow the naming above.
    QMetaObject::connectSlotsByName(this);
}
