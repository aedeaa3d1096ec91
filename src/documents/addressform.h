#pragma once

#include "documents/documentslog.h"
#include "gui/activeicon.h"

#include <QWidget>

class Address;
class QAbstractItemModel;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// Edits one delivery address and saves it straight to the database; the host takes the record on accept.
class AddressForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool empty READ empty WRITE setEmpty NOTIFY emptyChanged)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly NOTIFY readOnlyChanged)

public:
    explicit AddressForm(QWidget *parent = nullptr);
    ~AddressForm() override;

    bool empty() const { return m_empty; }
    bool readOnly() const { return m_readOnly; }
    // The record shown; the form is one of its holders (released with releaseShared).
    Address *addressRecord() const { return m_addressRecord; }

signals:
    void accept();
    void reject();
    void formEmpty();
    void formChanged();
    void emptyChanged(bool empty);
    void readOnlyChanged(bool readOnly);

public slots:
    void setAddress(Address *address);
    virtual void on_save_clicked();
    virtual void on_remove_clicked();
    virtual void on_cancel_clicked();
    virtual void on_revert_clicked();
    void clear();
    void setEmpty(bool empty);
    void checkEmpty();
    void setReadOnly(bool readOnly);

protected:
    // The grid starts at firstRow, leaving the rows above to a derived form.
    AddressForm(QWidget *parent, int firstRow);
    bool refuseReadOnly();

    QGridLayout *m_grid = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QComboBox *m_city = nullptr;
    QComboBox *m_country = nullptr;
    QToolButton *m_cancel = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_revert = nullptr;
    QToolButton *m_save = nullptr;

private:
    Address *m_addressRecord = nullptr;
    ActiveIcon m_icon;
    bool m_empty = true;
    bool m_readOnly = false;
};

// Selects the combo row whose id column matches, only when exactly one row does.
void selectById(QComboBox *combo, const QVariant &id);
// The id in column 0 of the combo's current row, 0 without one.
int currentId(QComboBox *combo);
// A plain text field three lines high that passes Tab on.
void makeThreeLines(QPlainTextEdit *edit);
// A tool button of the edit forms: 48 x 48 icon, text beside it, its key as shortcut.
QToolButton *formButton(QWidget *parent, const char *name, const QString &icon, const QString &text,
                        const QKeySequence &key);
// The buttons of the edit forms in their row: cancel, remove, revert, a stretch, then save.
struct FormButtons
{
    QToolButton *cancel = nullptr;
    QToolButton *remove = nullptr;
    QToolButton *revert = nullptr;
    QToolButton *save = nullptr;
    QHBoxLayout *row = nullptr;
};
FormButtons formButtons(QWidget *parent);
// A combo box that shows column 1 (the name) of a list whose column 0 is the id.
QComboBox *idCombo(QWidget *parent, const char *name, QAbstractItemModel *model);
// The empty state of an edit form: on a change it is stored, logged with the text that says which, and the form
// emits formEmpty or formChanged, then emptyChanged.
template<typename Form> void changeEmpty(Form *form, bool &held, bool empty, const char *emptied, const char *changed)
{
    if (empty == held)
        return;
    held = empty;
    qCDebug(lcDocuments) << form->objectName() << (empty ? emptied : changed);
    if (empty)
        emit form->formEmpty();
    else
        emit form->formChanged();
    emit form->emptyChanged(empty);
}
