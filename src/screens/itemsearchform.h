#pragma once

#include "database/sqlquery.h"
#include "gui/responsivewidget.h"

#include <QDialog>
#include <QModelIndex>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <functional>

class Item;

namespace Ui {
class ItemSearchForm;
}

// The modal catalogue browser: a filter over items with their stock rows and taxes; the item of the current
// row is handed to the caller in item when the user confirms.
class ItemSearchForm : public QDialog, public ResponsiveWidget
{
    Q_OBJECT
    Q_PROPERTY(int homeId READ homeId WRITE setHomeId NOTIFY homeIdChanged)
    Q_PROPERTY(bool priceEditable READ priceEditable WRITE setPriceEditable NOTIFY priceEditableChanged)

public:
    explicit ItemSearchForm(QDialog *parent = nullptr);
    ~ItemSearchForm() override;

    // The chosen item, a record of ItemModel::instance(); null when none is chosen.
    Item *item = nullptr;

    int homeId() const { return m_homeId; }
    bool priceEditable() const { return m_priceEditable; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void responsive() override;

    // Runs the dialog modally, or hands it to the runner set with setExecHandler.
    int exec() override;
    // Replaces the modal run (for tests); an empty handler restores it.
    using ExecHandler = std::function<int(ItemSearchForm *)>;
    static void setExecHandler(ExecHandler handler);

    // The filter statement; its named parameters are bound on every run.
    static const char *const statement;

signals:
    void homeIdChanged(int arg);
    void priceEditableChanged(bool priceEditable);

public slots:
    void displayCurrentItem();
    void setHomeId(int arg);
    void prev();
    void next();
    void setPriceEditable(bool priceEditable);

private slots:
    void on_filter_clicked();
    void on_cancel_clicked();
    void on_confirm_clicked();
    void on_tableView_doubleClicked(const QModelIndex &index);

private:
    void fillList(const QString &sql, class QComboBox *list, const char *failure);

    Ui::ItemSearchForm *ui = nullptr;
    SqlQuery m_listQuery;
    QSqlQueryModel m_model;
    QSqlQuery m_filterQuery;
    int m_homeId = 0;
    bool m_priceEditable = true;
    static ExecHandler s_execHandler;
};
