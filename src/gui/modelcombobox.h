#pragma once

#include <QComboBox>

// A combo box over a model whose column 0 holds record ids: reads and selects the current record by its id.
class ModelComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int currentId READ currentId WRITE setCurrentId NOTIFY currentIdChanged)

public:
    explicit ModelComboBox(QWidget *parent = nullptr);

    int currentId() const;

signals:
    void currentIdChanged(int id);

public slots:
    void setCurrentId(int id);
    void notifyCurrentId();
};
