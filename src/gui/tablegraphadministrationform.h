#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QStandardItemModel;
class QTreeView;

// The layers of a table's companion table "<table>_graph", each shown as a tree of the linked rows' names.
class TableGraphAdministrationForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString tableName READ tableName WRITE setTableName NOTIFY tableNameChanged)
    Q_PROPERTY(QString layer READ layer WRITE setLayer NOTIFY layerChanged)

public:
    explicit TableGraphAdministrationForm(QWidget *parent = nullptr);

signals:
    void tableNameChanged(QString arg);
    void layerChanged(QString arg);

public slots:
    QString tableName();
    QString layer();
    void loadRelationLayer(QString layer);
    void setTableName(QString arg);
    void setLayer(QString arg);

private:
    QString m_tableName;
    QString m_layer;
    QComboBox *m_layerBox;
    QTreeView *m_tree;
    QStandardItemModel *m_treeModel = nullptr;
};
