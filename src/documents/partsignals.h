#pragma once

#include <QObject>

// The signals by which a document, stored or being sold, tells the forms that show it whether each of its parts
// (items, payments, note, instalments, customer, contact, delivery, subject) is ready, empty or in error.
class PartSignals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void itemsReady();
    void itemsEmpty();
    void itemsError();
    void paymentsReady();
    void paymentsEmpty();
    void paymentsError();
    void noteReady();
    void noteEmpty();
    void noteError();
    void installmentReady();
    void installmentEmpty();
    void installmentError();
    void customerReady();
    void customerEmpty();
    void customerError();
    void contactReady();
    void contactEmpty();
    void contactError();
    void deliveryReady();
    void deliveryEmpty();
    void deliveryError();
    void subjectReady();
    void subjectEmpty();
    void subjectError();
};
