/*
 * Shows one card as a set of labels and opens the editor on it. setCard() hands the card to
 * hold(), which swaps the reference and follows the card model if the card is in it, and then
 * fills or clears the widgets. When the model changes, followModel() empties the view if its card
 * is gone. The edit button runs a modal dialog and shows the card again afterwards.
 */
#include "cardform.h"
#include "ui_cardform.h"

#include "documents/card.h"
#include "documents/cardmodel.h"
#include "rfid/cardeditform.h"
#include "rfid/rfidlog.h"

#include <QDebug>
#include <QIcon>

namespace {

const QString dateFormat = QStringLiteral("dd. MMMM. yyyy HH:mm");

// An open validity bound gives an empty label.
QString dateText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(dateFormat) : QString();
}

} // namespace

CardForm::CardForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CardForm)
{
    ui->setupUi(this);
    setCard(nullptr);
}

CardForm::~CardForm()
{
    hold(nullptr);
    delete ui;
}

void CardForm::hold(Card *card)
{
    if (card == m_card)
        return;
    // Ends the subscription to the previous card's model, so that its signals do not arrive twice
    // once the new card connects.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = nullptr;
    if (card) {
        card->registerObserver(this);
        CardModel *model = CardModel::one;
        // A card outside the live model is shown without being followed.
        if (model && model->holds(card)) {
            m_model = model;
            connect(model, &QAbstractItemModel::rowsRemoved, this, &CardForm::followModel);
            connect(model, &QAbstractItemModel::modelReset, this, &CardForm::followModel);
            connect(model, &QObject::destroyed, this, &CardForm::followModel);
        }
    }
    // m_card is switched before the release, which may be the last one and end the old card.
    Card *before = m_card;
    m_card = card;
    releaseShared(before, static_cast<void *>(this));
}

void CardForm::followModel()
{
    if (!m_card)
        return;
    // The model clears its rows on its way out, after the card model part is gone.
    if (!m_model || m_model != CardModel::one || !m_model->holds(m_card)) {
        // Cleared before setCard(), so that hold() does not call disconnect() on a model already
        // being destroyed.
        m_model = nullptr;
        qCDebug(lcRfid) << objectName() << "Kartica vise nije u modelu kartica";
        setCard(nullptr);
    }
}

// Setting the same card again is a refresh: hold() returns at once, but the labels are read anew.
void CardForm::setCard(Card *card)
{
    hold(card);
    if (card) {
        ui->code->setText(card->code());
        ui->name->setText(card->name());
        ui->subjectName->setText(card->subjectName());
        ui->vendorName->setText(card->vendorName());
        ui->validFrom->setText(dateText(card->validFrom()));
        ui->validTo->setText(dateText(card->validUntil()));
        ui->pin->setEnabled(!card->pin().isEmpty());
        ui->type->setIcon(QIcon(card->type() == QLatin1String("barcode") ? QStringLiteral(":/RES/barcode.png")
                                                                         : QStringLiteral(":/RES/id_card.png")));
        ui->edit->setEnabled(true);
    } else {
        for (QLabel *label : { ui->code, ui->name, ui->subjectName, ui->vendorName, ui->validFrom, ui->validTo })
            label->clear();
        ui->edit->setEnabled(false);
        ui->pin->setEnabled(false);
    }
    // Read once per call: a later change of inField shows after the next setCard().
    const bool present = card && card->inField;
    ui->gridLayout->setEnabled(present);
    for (QWidget *widget : std::initializer_list<QWidget *> { ui->type, ui->code, ui->name, ui->vendorName,
                                                              ui->subjectName, ui->validFrom, ui->validTo })
        widget->setEnabled(present);
}

void CardForm::on_edit_clicked()
{
    if (!m_card) {
        qCCritical(lcRfid) << objectName() << "Kartica nije pronadjena";
        return;
    }
    // A local pointer, because m_card may change while the dialog runs. Its address serves as a
    // holder of its own, apart from the view's.
    Card *card = m_card;
    // The dialog holds the card too: it outlives anything the dialog's event loop does to the view.
    card->registerObserver(&card);
    // Made without a parent, so the view does not own it; it is deleted by hand below.
    auto *editor = new CardEditForm;
    editor->setWindowTitle(QStringLiteral("Izmjena podataka o kartici"));
    editor->setCard(card);
    editor->adjustSize();
    if (editor->exec() == QDialog::Accepted) {
        qCInfo(lcRfid) << objectName() << "Korisnik izmijenio podatke o kartici";
    } else {
        // Rejecting the dialog does not take back what the mapper wrote when a field lost focus.
        card->revert();
        // A code the mapper had already written moved the card in the model's code index.
        if (CardModel::one && CardModel::one->holds(card))
            CardModel::one->reindex();
        qCWarning(lcRfid) << objectName() << "Korisnik odustao od izmjene kartice";
    }
    delete editor;
    // Refreshes the labels, unless the view has moved to another card in the meantime.
    if (m_card == card)
        setCard(card);
    // Has to name the same address as the registration above. The card may be gone after this, so
    // it comes last.
    releaseShared(card, static_cast<void *>(&card));
}
