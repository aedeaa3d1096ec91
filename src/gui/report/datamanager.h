#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace LimeReport {

// The report variables a caller sets before rendering; data set statements bind them by name.
class DataManager : public QObject
{
    Q_OBJECT

public:
    explicit DataManager(QObject *parent = nullptr);

    void setReportVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const { return m_variables.value(name); }
    bool containsVariable(const QString &name) const { return m_variables.contains(name); }
    QVariantMap variables() const { return m_variables; }
    void setVariables(const QVariantMap &variables) { m_variables = variables; }
    void clearUserVariables() { m_variables.clear(); }

private:
    QVariantMap m_variables;
};

} // namespace LimeReport
