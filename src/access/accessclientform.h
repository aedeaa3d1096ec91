#pragma once

#include "access/accessclient.h"
#include "documents/document.h"
#include "gui/activeicon.h"

#include <QJsonObject>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class CommandDevice;
class DisplayControlForm;
class QAction;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSignalMapper;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class QToolButton;
class QVBoxLayout;

// The register of the vehicles on site: the client's open presence documents, the selected one's details,
// its moves, note and ticket, and one control per text display of the site.
class AccessClientForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString client READ client WRITE setClient NOTIFY clientChanged)

public:
    Q_INVOKABLE explicit AccessClientForm(QWidget *parent = nullptr);
    ~AccessClientForm() override;

    QString client() const { return m_client; }
    AccessClient *accessClient() const { return m_accessClient; }
    CommandDevice *commandDevice() const { return m_device; }
    Document *currentDocument() const { return m_current; }
    int currentId() const { return m_currentId; }
    QMap<QString, DisplayControlForm *> displayControls() const { return m_displays; }
    QTableView *tableView() const { return m_table; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    const ActiveIcon &stateIcon() const { return m_stateIcon; }
    // A value label of the detail pane by its object name.
    QLabel *label(const QString &name) const;
    QGroupBox *vehicleControl() const { return m_vehicleControl; }
    QToolButton *button(const QString &name) const;

signals:
    void clientChanged(QString client);

public slots:
    void setClient(QString client);
    void setDisplay(QString display);
    void setDisplayControls(QString location);
    void setDisplayText(QString display, int number, QString text, QString fontColor, QString backColor);
    void setDisplayText(QString display, int number, QString text, QString fontColor);
    void setDisplayText(QString display, int number, QString text);
    void displayClear(QString code);
    void displayStop(QString code);
    void displayPass(QString code);
    void displayPark(QString code);
    void displayParkId(int location_id);
    void setLocation(int id);
    void displayPresence();
    void rowSelected(QModelIndex index);
    void presenceModelReset();
    void onDisplayUpdated(QJsonObject jo);
    void commandFinished();
    void updateStatus();
    QString elided(QString text, int count = 30);
    void createActions();

private slots:
    void on_allLocations_clicked();
    void on_myLocations_clicked();
    void on_nextLocation_clicked();
    void on_setLocation_clicked();
    void on_setNote_clicked();
    void on_print_clicked();

private:
    void buildTree();
    // The form's command is queued or in flight: a second request would overwrite it.
    bool busy() const;
    // A document is chosen and a client is there with no command in flight; else logs why not.
    bool canCommandCurrent() const;
    // Queues one push with the payload under the name; the form stays disabled until it finishes.
    void sendRequest(const QString &name, const QString &key, const QJsonValue &payload);
    // Runs a dialog of one button per target (a null subject leaves the site); the choice goes to the mapper.
    void chooseLocation(const QString &title, const QList<QPair<int, Subject *>> &targets, QSignalMapper *mapper);
    // The route targets from the current document's location.
    QList<QPair<int, Subject *>> nextTargets() const;

    QString m_client;
    QPointer<AccessClient> m_accessClient;
    CommandDevice *m_device = nullptr;
    QPointer<Document> m_current;
    int m_currentId = 0;
    QMap<QString, DisplayControlForm *> m_displays;
    QSignalMapper *m_locationMapper = nullptr;
    QSignalMapper *m_displayMapper = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    ActiveIcon m_stateIcon;

    QSplitter *m_splitter = nullptr;
    QRadioButton *m_allLocations = nullptr;
    QRadioButton *m_myLocations = nullptr;
    QLabel *m_status = nullptr;
    QTableView *m_table = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QGroupBox *m_vehicleControl = nullptr;
    QMap<QString, QLabel *> m_labels;
    QList<QToolButton *> m_buttons;
};
