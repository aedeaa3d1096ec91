#pragma once

#include "catalogue/remotestockmodel.h"
#include "gui/activeicon.h"
#include "gui/responsivewidget.h"
#include "sale/poscore.h"

#include <QDialog>
#include <QPointer>

class PosCore;
class QLabel;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;

// The stock of one item in every store as the synchronisation server reports it, with the choice of another
// item and a refresh through the engine; without an engine, the stock the shop's own table holds. Deleted when it
// closes.
class ItemStockForm : public QDialog, public ResponsiveWidget
{
    Q_OBJECT

public:
    explicit ItemStockForm(QWidget *parent = nullptr);
    ~ItemStockForm() override;

    void responsive() override;

    PosCore *pos() const { return m_pos; }
    RemoteStockModel *model() const { return m_model; }

public slots:
    // Shows the model's item in the labels; empty labels for no item or one the catalogue lacks.
    void paintSelectedItems();
    // Binds the engine and shows its remote stock; the model stays the engine's. Without one the dialog shows its
    // own model, read from the local table.
    void setPos(PosCore *pos);
    void refresh();
    void stockLoading();
    void stockSuccess();
    void stockError();
    // Arranges the view again after every reset of the model.
    void stockReset();

private slots:
    void on_select_clicked();
    void on_refresh_clicked();

private:
    void setBusy(bool busy);
    void bindModel(RemoteStockModel *model);
    void showMessage(const QString &text);

    ActiveIcon m_refreshIcon;
    QPointer<PosCore> m_pos;
    QPointer<RemoteStockModel> m_model;
    QSortFilterProxyModel *m_proxy = nullptr;
    RemoteStockModel *m_ownModel = nullptr;

    QToolButton *m_cancel = nullptr;
    QLabel *m_idLabel = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_id = nullptr;
    QLabel *m_code = nullptr;
    QLabel *m_name = nullptr;
    QToolButton *m_select = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_message = nullptr;
    QTableView *m_table = nullptr;
};
