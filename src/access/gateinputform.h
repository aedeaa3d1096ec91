#pragma once

#include "access/accessclient.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class CommandDevice;
class Presence;
class QCheckBox;
class QCompleter;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QToolButton;
class Subject;

// The gate clerk's entry of an arriving vehicle: company, driver, vehicle, trailer, note and goods, sent to the
// centre as a new presence document; missing subjects are added on the spot.
class GateInputForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString client READ client WRITE setClient NOTIFY clientChanged)
    Q_PROPERTY(int location READ location WRITE setLocation NOTIFY locationChanged)

public:
    Q_INVOKABLE explicit GateInputForm(QWidget *parent = nullptr);
    ~GateInputForm() override;

    QString client() const { return m_client; }
    int location() const { return m_location; }
    CommandDevice *commandDevice() const { return m_device; }
    QList<QCheckBox *> takeList;
    QList<QCheckBox *> giveList;

    // A widget of the form by object name.
    template<typename T> T *part(const QString &name) const { return findChild<T *>(name); }
    Subject *accepted(const QString &type) const;

signals:
    void clientChanged(QString client);
    void locationChanged(int location);
    void documentCreated(int id);

public slots:
    void setClient(QString client);
    void updateClient();
    void setLocation(int location);
    void fillItems();
    void subjectActivated(QModelIndex index);
    void commandFinished();
    void subjectAccepted(Subject *subject);
    void validate();

private slots:
    void inToggled(bool checked);
    void outToggled(bool checked);
    void on_emptyIn_toggled(bool checked);
    void on_emptyOut_toggled(bool checked);
    void onClientConnected();
    void onClientDisconnected();
    void on_confirm_clicked();
    void on_clear_clicked();
    void onCustomerEdited();
    void onDriverEdited();
    void onVehicleEdited();
    void onTrailerEdited();
    void on_addCompany_clicked();
    void on_editCompany_clicked();
    void on_addDriver_clicked();
    void on_editDriver_clicked();
    void on_addVehicle_clicked();
    void on_editVehicle_clicked();
    void on_addTrailer_clicked();
    void on_editTrailer_clicked();

private:
    // One of the four kinds of subject the form takes.
    struct Kind
    {
        QString type;
        QLineEdit *name = nullptr;
        QLineEdit *code = nullptr;
        QToolButton *add = nullptr;
        QToolButton *edit = nullptr;
        QString addPrefix;
        QString editPrefix;
        // The request names take the name field (false) or the code field (true).
        bool namedByCode = false;
        QString addTag;
        QString editTag;
        // The accepted subject by id: the subject table may be emptied and refilled meanwhile.
        int subjectId = 0;
        QSortFilterProxyModel *list = nullptr;
    };

    void buildTree();
    void edited(Kind &kind);
    void pushSubject(Kind &kind, bool edit);
    // Adds the item of each checked box to the document in the quantity; a box without an item is a warning.
    void addCheckedItems(Presence &document, const QList<QCheckBox *> &boxes, const char *listName, double quantity);
    // The client, or null after the warning that there is none.
    AccessClient *boundClient();
    void addCompleter(Kind &kind, QLineEdit *edit, int column);
    static Subject *subjectOf(const Kind &kind);
    QList<Kind *> kinds();

    QString m_client;
    QPointer<AccessClient> m_accessClient;
    int m_location = 0;
    CommandDevice *m_device = nullptr;
    Kind m_company;
    Kind m_driver;
    Kind m_vehicle;
    Kind m_trailer;
    QPlainTextEdit *m_note = nullptr;
    QGroupBox *m_groupIn = nullptr;
    QGroupBox *m_groupOut = nullptr;
    QCheckBox *m_emptyIn = nullptr;
    QCheckBox *m_emptyOut = nullptr;
};
