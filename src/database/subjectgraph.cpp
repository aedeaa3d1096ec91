/*
 * Reads the layer and the two subject ids of a link from the base record by column name, and
 * writes a link to the debug log.
 */
#include "subjectgraph.h"

SubjectGraph::SubjectGraph()
    : Record(QStringLiteral("subject_graph"))
{
}

SubjectGraph::~SubjectGraph() = default;

QString SubjectGraph::layer() const
{
    return value(QStringLiteral("layer")).toString();
}

int SubjectGraph::parentId() const
{
    return value(QStringLiteral("parent_id")).toInt();
}

int SubjectGraph::childId() const
{
    return value(QStringLiteral("child_id")).toInt();
}

QDebug operator<<(QDebug debug, const SubjectGraph &link)
{
    // nospace() stays in force on the returned stream.
    debug.nospace() << "Subjekat " << link.layer() << ": " << link.id() << " - " << link.name();
    return debug;
}
