#pragma once

#include <QObject>

class DocumentItemModel;
class QEvent;
class Retail;

namespace Ui {
class Retail;
}

// The sales screen's layout: the screen fills the area it is given down to its minimum, the tall tabs scroll
// inside themselves, the two line lists show the document's lines with only the rows on screen sized, and the
// compact layout of small touch screens.
class RetailLayout : public QObject
{
    Q_OBJECT

public:
    RetailLayout(Retail *screen, Ui::Retail *ui);

    // Once, after the form is built.
    void setUp();
    // Binds the item list and the delivery list to the lines and shows the last of them.
    void showLines(DocumentItemModel *lines);
    // Lets go of the lines: their model is about to go.
    void releaseLines();
    // Icons without captions, the basket and note tabs only, the payment keys hidden.
    void compact();
    // The compact layout of the delivery, contact and instalment forms, once they are made.
    void compactTabForms();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The screen's contents take the scroll area's whole view, and never less than their minimum.
    void fitContents();
    // Size the rows of the line list to their contents: the last screenful, or those the view shows.
    void sizeLastRows();
    void sizeShownRows();

    Ui::Retail *m_ui;
    // Set while the lines are shown: the list's own scrolling to the last screenful sizes nothing.
    bool m_sizingLastRows = false;
    bool m_compact = false;
};
