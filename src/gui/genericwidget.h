#pragma once

#include <QList>
#include <QMultiMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

// Run-time inspector of any object, from its meta-information: properties to edit, signals to watch and emit,
// slots to call with arguments asked in a dialog.
class GenericWidget : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit GenericWidget(QWidget *parent = nullptr);

    void assignObject(QObject *object);

    QObject *target() const { return m_target; }
    QStringList propertyNames() const { return m_properties; }
    QStringList signalSignatures() const { return m_signals; }
    QStringList slotSignatures() const { return m_slots; }
    QStringList methodSignatures() const { return m_methods; }

    // Properties whose values are secrets: shown masked, written back only when edited.
    static bool isSecretProperty(const QString &name);

public slots:
    void setObjectProperty();
    void genericClick();
    void on_filterProperties_textChanged(QString text);
    void on_filterSignals_textChanged(QString text);
    void on_filterSlots_textChanged(QString text);

protected:
    void readMetaData(const QMetaObject *metaObject);
    void createUI();
    void genericInvoke(QObject *object, QString signature);
    // Asks the user for the values, converted in place to their types; false when cancelled or not convertible.
    virtual bool createInputWidget(QList<QVariant> &values, QString title);

private:
    void clearRows();
    static void filter(const QMultiMap<QString, QWidget *> &map, const QString &text);
    void showMasked(QLineEdit *editor, const QVariant &value);

    QPointer<QObject> m_target;
    QStringList m_properties;
    QStringList m_signals;
    QStringList m_slots;
    QStringList m_methods;
    QMultiMap<QString, QWidget *> m_propertyLabels;
    QMultiMap<QString, QWidget *> m_propertyEditors;
    QMultiMap<QString, QWidget *> m_signalButtons;
    QMultiMap<QString, QWidget *> m_slotButtons;
    QVBoxLayout *m_wProperties = nullptr;
    QVBoxLayout *m_wSignals = nullptr;
    QVBoxLayout *m_wSlots = nullptr;
};
