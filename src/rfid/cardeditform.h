#pragma once

#include <QDialog>
#include <QModelIndex>

class Card;
class CardModel;
class QAbstractItemModel;
class QDataWidgetMapper;
class QSortFilterProxyModel;

namespace Ui {
class CardEditForm;
}

// Modal editor of one card of the card model: kind, code, issuer, owner (found by name as it is typed), name
// and validity, bound to the card's row; saves the card. It holds the card while it edits it; a card the card
// model drops unbinds the editor.
class CardEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit CardEditForm(QWidget *parent = nullptr);
    ~CardEditForm() override;

    void setCard(Card *card);
    Card *card() const { return m_card; }
    QDataWidgetMapper *mapper() const { return m_mapper; }

public slots:
    void subjectActivated(QModelIndex index);
    void vendorActivated(int row);
    void on_save_clicked();
    void on_cancel_clicked();

private:
    void hold(Card *card);
    void followModel();

    Ui::CardEditForm *ui;
    Card *m_card = nullptr;
    QAbstractItemModel *m_subjects = nullptr;
    QSortFilterProxyModel *m_vendors = nullptr;
    // Compared with the live card model before any use: it may be on its way out.
    CardModel *m_cards = nullptr;
    QDataWidgetMapper *m_mapper = nullptr;
};
