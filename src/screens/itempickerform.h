#pragma once

#include "sale/receiptitem.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class PickerButton;
class QGridLayout;
class QSignalMapper;
class QSplitter;
class Record;

// The touch item picker: a grid of item groups above a grid of the chosen group's items; a touched item is
// emitted as a receipt line of quantity 1.
class ItemPickerForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString buttonSize READ buttonSize WRITE setButtonSize NOTIFY buttonSizeChanged)
    Q_PROPERTY(QString sizes READ sizes WRITE setSizes NOTIFY sizesChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(QString iconFolder READ iconFolder WRITE setIconFolder NOTIFY iconFolderChanged)

public:
    Q_INVOKABLE explicit ItemPickerForm(QWidget *parent = nullptr);
    ~ItemPickerForm() override;

    QString buttonSize() const { return m_buttonSize; }
    QString sizes() const { return m_sizes; }
    int columns() const { return m_columns; }
    QString iconFolder() const { return m_iconFolder; }
    int currentGroupId() const { return m_groupId; }

    // The buttons in creation order; the first group button is Home.
    QList<PickerButton *> groupButtons;
    QList<PickerButton *> itemButtons;

    PickerButton *createButton(Record *record);

signals:
    void buttonSizeChanged(QString arg);
    void itemSelected(ReceiptItem item);
    void sizesChanged(QString arg);
    void columnsChanged(int arg);
    void iconFolderChanged(QString arg);

public slots:
    void setButtonSize(QString buttonSize);
    void clearCollections();
    void clearItems();
    void loadCollections(int id);
    void loadCollections();
    void loadCollection(int id);
    void loadItem(int id);
    void setSizes(QString sizes);
    void setColumns(int columns);
    void setIconFolder(QString iconFolder);
    PickerButton *createButton(QString title);

private:
    void buildForm();
    // Columns used for placing buttons: at least one.
    int placingColumns() const { return qMax(1, m_columns); }
    void highlight(QPointer<PickerButton> &held, PickerButton *button);
    void release(QList<PickerButton *> &buttons, QGridLayout *grid, QSignalMapper *mapper);

    QString m_buttonSize;
    QString m_sizes;
    int m_columns = 0;
    QString m_iconFolder;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    int m_groupId = 0;
    // Bumped by every clear, so a build interrupted by a rebuild stops.
    int m_groupBuild = 0;
    int m_itemBuild = 0;

    QSignalMapper *m_groupMapper = nullptr;
    QSignalMapper *m_itemMapper = nullptr;
    QPointer<PickerButton> m_groupHighlight;
    QPointer<PickerButton> m_itemHighlight;
    QSplitter *m_splitter = nullptr;
    QGridLayout *m_groupsGrid = nullptr;
    QGridLayout *m_itemsGrid = nullptr;
};
