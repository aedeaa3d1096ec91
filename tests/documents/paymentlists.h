/*
 * Builds the payment types, terminals and partners of the payment tests as objects in memory.
 * seededTypes() makes new objects at each call, and installPaymentLists() puts a full set into the
 * shared lists through installRows(). seededType() then finds a type by id in the installed list,
 * so the lists have to be installed first.
 */
#pragma once

#include "documentlists.h"
#include "documents/paymentterminal.h"
#include "documents/paymenttype.h"

#include <QJsonObject>

// The payment types of the point-of-sale scenario, and type 6 that asks for a guarantor.
inline QList<PaymentType *> seededTypes()
{
    // The arguments go by position and are mostly 0 or 1, so a swapped pair compiles unnoticed. In
    // type 4, "4, 0, 0, 1, 1, 1, 2" means fiscal_id 4, no terminal, no reference, then client,
    // contact and installment set, and remote_id 2.
    const auto type = [](int id, const char *name, int fiscal, int terminal, int reference, int client, int contact,
                         int installment, int remote, int guarantor = 0) {
        return fromRow<PaymentType>(QJsonObject { { "id", id },
                                                  { "name", QString::fromUtf8(name) },
                                                  { "fiscal_id", fiscal },
                                                  { "terminal", terminal },
                                                  { "reference", reference },
                                                  { "client", client },
                                                  { "guarantor", guarantor },
                                                  { "contact", contact },
                                                  { "installment", installment },
                                                  { "remote_id", remote } });
    };
    return { type(1, "Gotovina", 0, 0, 0, 0, 0, 0, 1),     type(2, "Virman", 4, 0, 0, 1, 0, 0, 2),
             type(3, "Kartica", 3, 1, 1, 0, 0, 0, 3),      type(4, "Virman/Rate", 4, 0, 0, 1, 1, 1, 2),
             type(5, "Kartica/Rate", 3, 1, 1, 0, 0, 1, 3), type(6, "Garancija", 1, 0, 0, 1, 0, 0, 6, 1) };
}

// Only the seeded types of these ids, in that order; the others are freed.
inline QList<PaymentType *> seededTypes(const QList<int> &ids)
{
    const QList<PaymentType *> all = seededTypes();
    QList<PaymentType *> kept;
    // Works because the ids run from 1 to 6 without gaps: id 3 is at index 2. Other ids are out of
    // range for at().
    for (const int id : ids)
        kept.append(all.at(id - 1));
    for (PaymentType *type : all) {
        if (!kept.contains(type))
            delete type;
    }
    return kept;
}

// The seeded types, two terminals and two partners as the process-wide lists; nothing is read from a database.
inline void installPaymentLists()
{
    installRows(PaymentTypeModel::one, seededTypes());
    // Terminal ids are 1, 2 and 4, so an id is not a position in this list.
    installRows(
        PaymentTerminalModel::one,
        QList<PaymentTerminal *> {
            fromRow<PaymentTerminal>(QJsonObject { { "id", 1 }, { "name", "CKB POS" }, { "deleted", 0 } }),
            fromRow<PaymentTerminal>(QJsonObject { { "id", 2 }, { "name", "NLB POS" }, { "deleted", 0 } }),
            fromRow<PaymentTerminal>(QJsonObject { { "id", 4 }, { "name", "Hipotekarna" }, { "deleted", 0 } }) });
    installRows(SubjectModel::one,
                QList<Subject *> { fromRow<Subject>(QJsonObject { { "id", 2 }, { "name", "Marko Marković" } }),
                                   fromRow<Subject>(QJsonObject { { "id", 3 }, { "name", "Jelena Perović" } }) });
}

inline PaymentType *seededType(int id)
{
    // An id that is not in the list gives a null pointer, which the cast passes on.
    return static_cast<PaymentType *>(PaymentTypeModel::instance()->idMap.value(id));
}
