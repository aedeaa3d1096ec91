#pragma once

#include "gui/activeicon.h"
#include "gui/responsivewidget.h"

#include <QWidget>

class Contact;
class Document;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The buyer's contact data of one document: three required fields, saved straight to the database and linked.
class DocumentContactForm : public QWidget, public ResponsiveWidget
{
    Q_OBJECT
    Q_PROPERTY(bool empty READ empty WRITE setEmpty NOTIFY emptyChanged)

public:
    explicit DocumentContactForm(QWidget *parent = nullptr);
    ~DocumentContactForm() override;

    bool empty() const { return m_empty; }
    void setDocument(Document *document);
    // The record shown; the form is one of its holders (released with releaseShared).
    void setDocumentContact(Contact *contact);
    Contact *contact() const { return m_contact; }
    void responsive() override;

signals:
    void contactChanged();
    void accept();
    void reject();
    void emptyChanged(bool empty);
    void formEmpty();
    void formChanged();
    void formSaved();

public slots:
    void clear();
    void setEmpty(bool empty);
    void checkEmpty();

private slots:
    void on_cancel_clicked();
    void on_remove_clicked();
    void on_save_clicked();
    void on_revert_clicked();

private:
    bool refuseReadOnly();
    // Marks the field for the style sheet; returns whether it passed.
    bool markRequired(QLineEdit *edit, bool passed);
    QLineEdit *addLine(const char *name, const QString &placeholder, const QString &icon);

    Document *m_document = nullptr;
    Contact *m_contact = nullptr;
    ActiveIcon m_icon;
    bool m_empty = true;
    QGridLayout *m_grid = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QComboBox *m_city = nullptr;
    QComboBox *m_country = nullptr;
    QLineEdit *m_identityNumber = nullptr;
    QLineEdit *m_identityCard = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_approvalNumber = nullptr;
    QToolButton *m_cancel = nullptr;
    QToolButton *m_remove = nullptr;
    QToolButton *m_revert = nullptr;
    QToolButton *m_save = nullptr;
};
