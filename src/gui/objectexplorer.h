#pragma once

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class GenericWidget;
class QHBoxLayout;
class QLabel;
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
    // The text shown in place of an inspector when the selected row's object is gone; empty otherwise.
    QString goneText() const;

public slots:
    void on_filter_textChanged(QString text);
    void onObjekatChanged(QModelIndex index);

private:
    // A row keeps the object it was listed for: objects filed after the list was built must not shift it.
    struct Row
    {
        QString path;
        QPointer<QObject> object;
    };

    QPointer<GenericWidget> m_inspector;
    QStringListModel *m_model;
    QList<Row> m_rows;
    QStringList m_rowTexts;
    QListView *m_list = nullptr;
    QHBoxLayout *m_panel = nullptr;
    QLabel *m_gone = nullptr;
};
