#pragma once

#include <QObject>

class Document;
class Retail;

namespace Ui {
class Retail;
}

// The sales screen's state icons: each shows on its tab (or the customer button) whether its section of the
// document is empty, ready or in error, as the document's state signals say.
class RetailStateIcons : public QObject
{
    Q_OBJECT

public:
    RetailStateIcons(Retail *screen, Ui::Retail *ui);

    // Once, after the screen has made its icons: their tabs and base images.
    void setUp();
    // The document's state signals drive the icons, each connected once however often the document is shown.
    void follow(Document *document);

private:
    Retail *m_screen;
    Ui::Retail *m_ui;
};
