/*
 * Edits one card of the card model through a data widget mapper whose columns are tied to the
 * dialog's widgets. setCard() first takes a hold on the card, then moves the mapper to the card's
 * row, which fills the widgets. Saving goes the other way: the mapper writes the widgets into the
 * model, and the card then stores itself. An owner picked from the completer is set on the card
 * directly. followModel() runs when the model loses rows, is reset or is destroyed, and lets go of
 * a card that is no longer there.
 */
#include "cardeditform.h"
#include "gui/keyfit.h"
#include "ui_cardeditform.h"

#include "catalogue/subjectmodel.h"
#include "database/subject.h"
#include "documents/card.h"
#include "documents/cardmodel.h"
#include "rfid/rfidlog.h"

#include <QAbstractProxyModel>
#include <QCompleter>
#include <QDataWidgetMapper>
#include <QDateTimeEdit>
#include <QDebug>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

namespace {

// A date edit cannot hold "no date": an open validity bound is shown at the edit's minimum, blank, and written
// back as no date, so that saving other changes never gives the card a bound it did not have.
class OpenDateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QDateTimeEdit *>(editor);
        const QDateTime moment = index.data(Qt::EditRole).toDateTime();
        if (edit && !moment.isValid()) {
            edit->setDateTime(edit->minimumDateTime());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // Counterpart of setEditorData(): the minimum stands for "no date", so a bound set to exactly
    // that moment is stored as none.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QDateTimeEdit *>(editor);
        if (edit && edit->dateTime() == edit->minimumDateTime()) {
            model->setData(index, QDateTime(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

CardEditForm::CardEditForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CardEditForm)
{
    KeyFit::keepWhole(this);
    ui->setupUi(this);
    m_subjects = SubjectModel::instance();
    m_cards = CardModel::instance();

    m_vendors = new QSortFilterProxyModel(this);
    m_vendors->setSourceModel(m_subjects);
    m_vendors->setFilterKeyColumn(2);
    m_vendors->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The fixed string matches anywhere in column 2, in either case; the combo box sees just the
    // rows that pass, so its row numbers are not those of the subject model.
    m_vendors->setFilterFixedString(QStringLiteral("vendor"));
    ui->vendor->setModel(m_vendors);
    ui->vendor->setModelColumn(1);
    connect(ui->vendor, QOverload<int>::of(&QComboBox::activated), this, &CardEditForm::vendorActivated);

    ui->subject->setModel(m_subjects);
    ui->subject->setModelColumn(1);
    // Matches the typed text anywhere in the name, not just at its start. The popup has a filtered
    // model of its own, so subjectActivated() has to map its rows back.
    auto *completer = new QCompleter(m_subjects, this);
    completer->setCompletionColumn(1);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    ui->subject->setCompleter(completer);
    connect(completer, QOverload<const QModelIndex &>::of(&QCompleter::activated), this,
            &CardEditForm::subjectActivated);

    // The special text replaces the date while the edit is at its minimum. It is a space because
    // an empty text would switch the feature off.
    for (QDateTimeEdit *edit : { ui->validFrom, ui->validUntil })
        edit->setSpecialValueText(QStringLiteral(" "));
    m_mapper = new QDataWidgetMapper(this);
    // The mapper's default policy submits a widget when it loses focus, so changes can reach the
    // model before save is clicked.
    m_mapper->setItemDelegate(new OpenDateDelegate(m_mapper));
    m_mapper->setModel(m_cards);
    m_mapper->addMapping(ui->name, 1);
    m_mapper->addMapping(ui->type, 2);
    m_mapper->addMapping(ui->code, 3);
    // With a property named, the mapper reads and writes that property and leaves the delegate
    // out.
    m_mapper->addMapping(ui->vendor, 4, "currentId");
    m_mapper->addMapping(ui->subject, 5, "currentId");
    m_mapper->addMapping(ui->validFrom, 6);
    m_mapper->addMapping(ui->validUntil, 7);
    connect(m_cards, &QAbstractItemModel::rowsRemoved, this, &CardEditForm::followModel);
    connect(m_cards, &QAbstractItemModel::modelReset, this, &CardEditForm::followModel);
    connect(m_cards, &QObject::destroyed, this, &CardEditForm::followModel);
}

CardEditForm::~CardEditForm()
{
    // Lets go of the card while the dialog is still whole.
    hold(nullptr);
    delete ui;
}

void CardEditForm::hold(Card *card)
{
    if (card == m_card)
        return;
    // The new card is registered and m_card switched before the old one is released, since that
    // release may be the last and end the old card.
    if (card)
        card->registerObserver(this);
    Card *before = m_card;
    m_card = card;
    releaseShared(before, static_cast<void *>(this));
}

// The hold keeps m_card valid here even after the model dropped it; the model pointer is compared
// with the live one before it is followed.
void CardEditForm::followModel()
{
    // The model clears its rows on its way out, after the card model part is gone.
    if (m_cards != CardModel::one)
        m_cards = nullptr;
    if (m_card && (!m_cards || !m_cards->holds(m_card))) {
        qCWarning(lcRfid) << objectName() << "Kartica vise nije u modelu kartica";
        setCard(nullptr);
    }
}

void CardEditForm::setCard(Card *card)
{
    hold(card);
    if (!card) {
        m_mapper->setCurrentModelIndex(QModelIndex());
        return;
    }
    const int row = m_cards ? m_cards->rows.indexOf(card) : -1;
    if (row < 0) {
        qCCritical(lcRfid) << objectName() << "Invalid index for card" << card->name();
        return;
    }
    qCDebug(lcRfid) << objectName() << "Selectinng mapper index" << row;
    // Fills the widgets from the row, so the vendor choice and the selections below have to come
    // after it.
    m_mapper->setCurrentIndex(row);
    if (card->vendorId() == 0)
        ui->vendor->setCurrentIndex(0);
    // A card with an owner starts at its name, one without at the owner field; the text is
    // selected, so typing replaces it.
    if (card->subjectId() != 0) {
        ui->name->selectAll();
        ui->name->setFocus();
    } else {
        ui->subject->lineEdit()->selectAll();
        ui->subject->setFocus();
    }
}

void CardEditForm::subjectActivated(QModelIndex index)
{
    QModelIndex source = index;
    auto *proxy = qobject_cast<QAbstractProxyModel *>(ui->subject->completer()->completionModel());
    // A popup row is not a subject row: the first match may be row 7 of the subject model. An
    // index that ends up in another model is refused, as its row would pick the wrong subject.
    if (proxy && index.model() == proxy)
        source = proxy->mapToSource(index);
    Subject *subject
        = source.isValid() && source.model() == m_subjects ? SubjectModel::instance()->at(source.row()) : nullptr;
    if (!m_card)
        return;
    if (subject) {
        qCDebug(lcRfid) << objectName() << "Selected subject" << subject->id();
        m_card->setSubjectId(subject->id());
    } else {
        // An index that leads to no subject clears the owner.
        m_card->setSubjectId(0);
        qCWarning(lcRfid) << objectName() << "Error subjectActivated" << index;
    }
}

// Only logs the choice; the mapper carries the vendor to the card.
void CardEditForm::vendorActivated(int row)
{
    const int id = m_vendors->index(row, 0).data(Qt::EditRole).toInt();
    qCDebug(lcRfid) << objectName() << "Vendor activated " << row << id;
}

void CardEditForm::on_save_clicked()
{
    // Comes before dbSave(), which stores what the card holds by then. A failure of either step
    // leaves the dialog open with its entries.
    if (!m_mapper->submit()) {
        qCCritical(lcRfid) << objectName() << "Greska postavljanja vrijednosti sa forme";
        return;
    }
    if (!m_card || !m_card->dbSave()) {
        qCCritical(lcRfid) << objectName() << "Greska cuvanja kartice";
        return;
    }
    qCDebug(lcRfid) << objectName() << "Sacuvane izmjene na kartici";
    accept();
}

void CardEditForm::on_cancel_clicked()
{
    // Undoes nothing in the card: values the mapper has already written are for the caller to
    // revert.
    reject();
}
