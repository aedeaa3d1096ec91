#pragma once

#include "database/record.h"

#include <QString>

// The flags that decide, for every document of a kind, what it needs and what closing it does: a row of
// table document_type.
class DocumentType : public Record
{
public:
    DocumentType();
    ~DocumentType() override;

    // Numbering: 0 none, 2 EAN-13 code, any other value a sequence of the type.
    int code() const;
    // Automatic print after closing: 0 never, 1 with a customer, 2 or more always.
    int report() const;
    bool fiscal() const;
    int sync() const;
    // False: payments are not expected and nothing is unpaid.
    bool payment() const;
    bool customer() const;
    bool contact() const;
    // The kind word copied into the document; it names the report template and the icon.
    QString type() const;
    QString note() const;
    // Stock effect on closing: -1 out, 1 in, 0 none, 2 and -2 set to the line quantity or its negative.
    int stock() const;
};

QDebug operator<<(QDebug debug, const DocumentType &type);
