#pragma once

#include <QMutex>

#include <functional>

// Where a document learns the current fiscal closure: the fiscal side, which documents cannot reach, sets the
// source as its closure model is first made. One per process, owned by the service owner; it outlives a reset of
// the tables, since the source asks for the closure model anew at every call.
class FiscalClosureSource
{
public:
    static FiscalClosureSource *instance();

    // The closure id to stamp (0 for none); an empty function unsets it.
    void setSource(std::function<int()> source);
    bool available() const;
    // The source's id, 0 without a source.
    int currentId() const;

private:
    FiscalClosureSource() = default;

    static FiscalClosureSource *one;
    mutable QMutex m_lock;
    std::function<int()> m_source;
};
