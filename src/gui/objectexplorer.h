#pragma once

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class GenericWidget;
class QHBoxLayout;
class QListView;
class QStringListModel;

// Window listing every registered object, filtered by text, with an inspector of the selected one beside it.
class ObjectExplorer : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit ObjectExplorer(QWidget *parent = nullptr);
    ~ObjectExplorer() override;

    GenericWidget *inspector() const;
    QStringList rowTexts() const { return m_rowTexts; }

public slots:
    void on_filter_textChanged(QString text);
    void onObjekatChanged(QModelIndex index);

private:
    QPointer<GenericWidget> m_inspector;
    QStringListModel *m_model;
    QList<int> m_rows;
    QStringList m_rowTexts;
    QListView *m_list = nullptr;
    QHBoxLayout *m_panel = nullptr;
};
