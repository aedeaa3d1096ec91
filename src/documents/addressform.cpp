/*
 * Shows one Address record for editing and writes it back on request. setAddress fills the fields,
 * on_save_clicked checks them, copies them into the record and saves it, and accept or reject
 * tells the host how the edit ended. The form registers as an observer of the record it holds and
 * gives it up through releaseShared when the record is replaced, removed or the form is destroyed.
 * The free functions build the buttons and id combos and translate between a combo's row and the
 * id in its model.
 */
#include "addressform.h"

#include "core/observable.h"
#include "documents/address.h"
#include "documents/citymodel.h"
#include "documents/countrymodel.h"
#include "documents/documentslog.h"
#include "gui/resourceicon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>

void selectById(QComboBox *combo, const QVariant &id)
{
    QAbstractItemModel *model = combo->model();
    // The search below starts at index (0, 0), which exists only when the model has a row.
    // Returning here leaves the selection as it was.
    if (!model || model->rowCount() == 0)
        return;
    const QModelIndexList hits = model->match(model->index(0, 0), Qt::DisplayRole, id.toInt(), 1);
    if (hits.size() == 1)
        combo->setCurrentIndex(hits.first().row());
}

// Reads the id from column 0 of the selected row, although the combo displays column 1. Without a
// model or a selection the result is 0.
int currentId(QComboBox *combo)
{
    QAbstractItemModel *model = combo->model();
    if (!model || combo->currentIndex() < 0)
        return 0;
    return model->data(model->index(combo->currentIndex(), 0), Qt::DisplayRole).toInt();
}

void makeThreeLines(QPlainTextEdit *edit)
{
    // Tab moves to the next field instead of typing a tab character.
    edit->setTabChangesFocus(true);
    const QFontMetrics metrics(edit->document()->defaultFont());
    const QMargins margins = edit->contentsMargins();
    // With a frame of 1, a document margin of 4, a line spacing of 16 and margins of 1 above and
    // below, this is 2 * (1 + 4) + 3 * 16 + 1 + 1 = 60 pixels.
    const int height = int(2 * (edit->frameWidth() + edit->document()->documentMargin())) + 3 * metrics.lineSpacing()
        + margins.top() + margins.bottom();
    edit->setFixedHeight(height);
}

QToolButton *formButton(QWidget *parent, const char *name, const QString &icon, const QString &text,
                        const QKeySequence &key)
{
    auto *button = new QToolButton(parent);
    // connectSlotsByName finds the button by this name: "save" leads to on_save_clicked. Renaming
    // one without the other cuts the connection.
    button->setObjectName(QLatin1String(name));
    button->setIcon(Gui::resourceIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(text);
    button->setShortcut(key);
    return button;
}

FormButtons formButtons(QWidget *parent)
{
    FormButtons buttons;
    buttons.cancel = formButton(parent, "cancel", QStringLiteral(":/RES/Back.png"), QStringLiteral("[Esc]\nOdustani"),
                                QKeySequence(Qt::Key_Escape));
    buttons.remove = formButton(parent, "remove", QStringLiteral(":/RES/broom.png"), QStringLiteral("[Ctrl+D]\nObriši"),
                                QKeySequence(QStringLiteral("Ctrl+D")));
    buttons.revert = formButton(parent, "revert", QStringLiteral(":/RES/revert.png"),
                                QStringLiteral("[Ctrl+Z]\nPoništi\nIzmjene"), QKeySequence(QStringLiteral("Ctrl+Z")));
    buttons.save = formButton(parent, "save", QStringLiteral(":/RES/Save.png"), QStringLiteral("[Ctrl+S]\nSačuvaj"),
                              QKeySequence(QStringLiteral("Ctrl+S")));
    // The layout is created without a parent, so the caller has to add it to its own layout, which
    // then takes ownership.
    buttons.row = new QHBoxLayout();
    buttons.row->addWidget(buttons.cancel);
    buttons.row->addWidget(buttons.remove);
    buttons.row->addWidget(buttons.revert);
    // The stretch takes the spare width and pushes the save button to the far end.
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.save);
    return buttons;
}

QComboBox *idCombo(QWidget *parent, const char *name, QAbstractItemModel *model)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setModel(model);
    // People see column 1, while selectById and currentId work on column 0 of the same row.
    combo->setModelColumn(1);
    return combo;
}

AddressForm::AddressForm(QWidget *parent)
    : AddressForm(parent, 0)
{
}

// firstRow leaves the grid rows above it free for other widgets. With 2, the name is in row 2, the
// address in 3, the combos in 4, the buttons in 7 and the spacer in 8; rows 5 and 6 stay free.
AddressForm::AddressForm(QWidget *parent, int firstRow)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AddressForm"));
    setWindowTitle(QStringLiteral("Adresa"));
    resize(579, 266);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Ime i prezime"));
    m_address = new QPlainTextEdit(this);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setPlaceholderText(QStringLiteral("Adresa"));
    makeThreeLines(m_address);
    m_city = idCombo(this, "city", CityModel::instance());
    m_country = idCombo(this, "country", CountryModel::instance());

    const FormButtons buttons = formButtons(this);
    m_cancel = buttons.cancel;
    m_remove = buttons.remove;
    m_revert = buttons.revert;
    m_save = buttons.save;

    m_grid = new QGridLayout(this);
    m_grid->addWidget(m_name, firstRow, 0, 1, 2);
    m_grid->addWidget(m_address, firstRow + 1, 0, 1, 2);
    m_grid->addWidget(m_city, firstRow + 2, 0);
    m_grid->addWidget(m_country, firstRow + 2, 1);
    m_grid->addLayout(buttons.row, firstRow + 5, 0, 1, 2);
    // The expanding spacer takes up extra height, so the fields stay together at the top.
    m_grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), firstRow + 6, 1);

    m_icon.setIcon(Gui::resourceIcon(QStringLiteral(":/RES/Save.png")));
    // The save button mirrors m_icon, whose state follows the form's own signals below.
    connect(&m_icon, &ActiveIcon::iconChanged, m_save, &QToolButton::setIcon);
    connect(this, &AddressForm::formEmpty, &m_icon, &ActiveIcon::clear);
    connect(this, &AddressForm::formChanged, &m_icon, &ActiveIcon::clock);
    connect(this, &AddressForm::accept, &m_icon, &ActiveIcon::success);
    // The signal's bool goes straight to setDisabled, so true turns the button off. Cancel and
    // revert stay usable in a read-only form.
    connect(this, &AddressForm::readOnlyChanged, m_save, &QWidget::setDisabled);
    connect(this, &AddressForm::readOnlyChanged, m_remove, &QWidget::setDisabled);

    // Has to come after the children exist and have their names, since it searches them by
    // objectName.
    QMetaObject::connectSlotsByName(this);
}

AddressForm::~AddressForm()
{
    // Counterpart of the registerObserver calls in setAddress and on_save_clicked.
    releaseShared(m_addressRecord, this);
}

void AddressForm::setAddress(Address *address)
{
    // The new record is registered before the old one is given up, and the member already points
    // to the new one when releaseShared runs. Passing the record already held skips this block and
    // only refills the fields, which is what on_revert_clicked relies on.
    if (address != m_addressRecord) {
        if (address)
            address->registerObserver(this);
        Address *held = m_addressRecord;
        m_addressRecord = address;
        releaseShared(held, this);
    }
    if (!address) {
        clear();
        return;
    }
    m_name->setText(address->value(QStringLiteral("name")).toString());
    m_address->setPlainText(address->value(QStringLiteral("address")).toString());
    selectById(m_city, address->value(QStringLiteral("city_id")));
    selectById(m_country, address->value(QStringLiteral("country_id")));
}

// Returns true when the caller has to stop, after logging the reason.
bool AddressForm::refuseReadOnly()
{
    if (!m_readOnly)
        return false;
    qCCritical(lcDocuments) << objectName() << "Dokument je zaključen i ne može se mijenjati";
    return true;
}

void AddressForm::on_save_clicked()
{
    if (refuseReadOnly())
        return;
    // Two characters are refused, three pass. Both length checks come before any insert, so
    // refused input leaves the record untouched.
    if (m_name->text().size() <= 2) {
        qCCritical(lcDocuments) << objectName() << "Niste unijeli ime";
        return;
    }
    // Four characters are refused, five pass.
    if (m_address->toPlainText().size() <= 4) {
        qCCritical(lcDocuments) << objectName() << "Niste unijeli adresu";
        return;
    }
    // A form opened without a record creates one at its first valid save and observes it just as
    // setAddress would.
    if (!m_addressRecord) {
        m_addressRecord = new Address();
        m_addressRecord->registerObserver(this);
    }
    m_addressRecord->insert(QStringLiteral("name"), m_name->text());
    m_addressRecord->insert(QStringLiteral("address"), m_address->toPlainText());
    // Stores 0 when no city is selected; the country below works the same way.
    m_addressRecord->insert(QStringLiteral("city_id"), currentId(m_city));
    m_addressRecord->insert(QStringLiteral("country_id"), currentId(m_country));
    qCDebug(lcDocuments).noquote() << objectName() << "Potvrđena adresa" << m_addressRecord->toJson();
    // The host hears accept only after a successful save. On failure the form keeps the record, so
    // saving can be tried again.
    if (m_addressRecord->dbSave())
        emit accept();
    else
        qCCritical(lcDocuments) << objectName() << "Greska cuvanja adrese";
}

void AddressForm::on_remove_clicked()
{
    if (refuseReadOnly())
        return;
    if (m_addressRecord) {
        m_addressRecord->dbDelete();
        // The document may still hold the record until the host hands it the form's null record.
        Address *held = m_addressRecord;
        // The member is cleared before the release, so the form no longer refers to the record
        // while it is being given up.
        m_addressRecord = nullptr;
        releaseShared(held, this);
    }
    // Runs without a record too: the typed text is dropped and accept is still emitted.
    clear();
    emit accept();
}

void AddressForm::on_cancel_clicked()
{
    // The fields go back to the record's values before the host learns of the rejection.
    on_revert_clicked();
    emit reject();
}

void AddressForm::on_revert_clicked()
{
    // Refills the fields from the held record, or clears them when there is none.
    setAddress(m_addressRecord);
}

void AddressForm::clear()
{
    m_address->clear();
    m_name->clear();
    // Checked after both texts are gone, so the form counts as empty here.
    checkEmpty();
}

void AddressForm::setEmpty(bool empty)
{
    changeEmpty(this, m_empty, empty, "Obrisana podaci o adresi", "Izmijenjeni podaci o adresi");
}

// Only the two texts decide; a selected city or country alone leaves the form empty.
void AddressForm::checkEmpty()
{
    setEmpty(m_name->text().isEmpty() && m_address->toPlainText().isEmpty());
}

void AddressForm::setReadOnly(bool readOnly)
{
    // An unchanged value sends no signal, and the member is updated before the signal goes out, so
    // receivers that ask the form see the new state.
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    emit readOnlyChanged(readOnly);
}
