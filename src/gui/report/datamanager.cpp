/*
 * Keeps report variables by name; setting a name again replaces its value.
 */
#include "datamanager.h"

namespace LimeReport {

DataManager::DataManager(QObject *parent)
    : QObject(parent)
{
}

void DataManager::setReportVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name, value);
}

} // namespace LimeReport
