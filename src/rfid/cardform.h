#pragma once

#include <QWidget>

class Card;
class CardModel;

namespace Ui {
class CardForm;
}

// Compact view of one card (code, issuer, owner, name, validity), greyed while the card is out of a reader's
// field; its edit button opens the card editor. It holds the card it shows, so a card the card model drops
// stays valid here until the view lets it go, and the view empties itself.
class CardForm : public QWidget
{
    Q_OBJECT

public:
    explicit CardForm(QWidget *parent = nullptr);
    ~CardForm() override;

    Card *card() const { return m_card; }

public slots:
    void setCard(Card *card);
    void on_edit_clicked();

private:
    // Takes the card as one of its holders, letting go of the one before.
    void hold(Card *card);
    // Empties the view when the model the card came from no longer has it.
    void followModel();

    Ui::CardForm *ui;
    Card *m_card = nullptr;
    // The card model that had the card when it was set; null for a card from no model. Compared with the live
    // model before any use: it may be on its way out.
    CardModel *m_model = nullptr;
};
