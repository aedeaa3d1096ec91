#pragma once

#include <QLineEdit>
#include <QList>
#include <QVariant>

// A line edit with typed setters, keys it leaves to the surrounding form, and focus signals.
class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEdit(QWidget *parent = nullptr);

signals:
    void focusOut();
    void focusIn();
    void mouseFocusIn();

public slots:
    void setDouble(double value);
    void setInt(int value);
    void setVariant(QVariant value);
    void setBool(bool value);
    void addIgnoreKey(Qt::Key key);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QList<int> m_ignoredKeys;
};
