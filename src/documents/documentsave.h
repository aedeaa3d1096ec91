#pragma once

class Document;
class SaveSnapshot;

// Writes a document with every row it holds in one transaction, and deletes it with them: all of it or nothing,
// and a failed save puts the document back as it was before.
class DocumentSave
{
public:
    // The header, its delivery address, access rows, lines, payments, instalments and contact. With a snapshot the
    // caller took of the document (Document::addToSnapshot) right before, that one in place of one of its own.
    static bool save(Document &document, SaveSnapshot *taken);
    // The header row with the rows of every table that belongs to it (lines with their discounts, payments,
    // instalments, access rows, stock log).
    static bool remove(Document &document);
};
