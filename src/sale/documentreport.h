#pragma once

class QObject;

// Prints or previews a stored document through the report template of its kind, filled by the report engine
// with the document id as its only variable.
class DocumentReport
{
public:
    // Log lines start with the owner's name; the report engine is the owner's child while it runs.
    explicit DocumentReport(QObject *owner);

    // A document without number is refused unless forced.
    void print(int id, bool preview, bool force) const;

private:
    QObject *m_owner = nullptr;
};
