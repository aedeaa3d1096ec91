#pragma once

class Document;

// What a document still lacks before it may be finished, part by part, as its type and the types of its
// payments demand; the document reports each part through its own signals.
class DocumentValidation
{
public:
    enum State { Ready, Empty, Error };
    enum Part { Items, Payments, Installment, Customer, Contact, Delivery, Subject, Note, PartCount };

    // Checks the document as it is now.
    explicit DocumentValidation(const Document &document);

    State state(Part part) const { return m_states[part]; }
    // False when the document's type is not in the type list: nothing is then required by a type.
    bool typeKnown() const { return m_typeKnown; }
    // The parts in error; the subject counts through its customer and contact only.
    int errors() const { return m_errors; }
    bool ready() const { return m_errors == 0; }

private:
    State m_states[PartCount] = {};
    bool m_typeKnown = false;
    int m_errors = 0;
};
