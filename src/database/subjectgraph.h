#pragma once

#include "database/record.h"

// A link from a parent subject to a child subject in a named layer: a row of table subject_graph.
class SubjectGraph : public Record
{
public:
    SubjectGraph();
    ~SubjectGraph() override;

    QString layer() const;
    int parentId() const;
    int childId() const;
    // The linked subjects' names are not looked up.
    QString parentName() const { return QString(); }
    QString childName() const { return QString(); }
};

QDebug operator<<(QDebug debug, const SubjectGraph &link);
