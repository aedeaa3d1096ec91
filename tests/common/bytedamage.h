#pragma once

#include <QByteArray>

#include <random>

// What a bad line does to a share of the chunks that cross it, from a fixed seed so that a run can be repeated:
// a damaged chunk loses one byte, has one bit of a byte flipped, has one byte doubled, or is lost whole.
class ByteDamage
{
public:
    ByteDamage(double share, unsigned seed)
        : m_share(share)
        , m_random(seed)
    {
    }

    QByteArray pass(const QByteArray &bytes)
    {
        if (bytes.isEmpty() || std::uniform_real_distribution<double>(0, 1)(m_random) >= m_share)
            return bytes;
        ++m_damaged;
        QByteArray out = bytes;
        const int at = int(std::uniform_int_distribution<int>(0, bytes.size() - 1)(m_random));
        switch (std::uniform_int_distribution<int>(0, 3)(m_random)) {
        case 0:
            out.remove(at, 1);
            break;
        case 1:
            // Seven data bits on the line: the eighth carries nothing.
            out[at] = char(out.at(at) ^ char(1 << std::uniform_int_distribution<int>(0, 6)(m_random)));
            break;
        case 2:
            out.insert(at, out.at(at));
            break;
        default:
            out.clear();
        }
        return out;
    }
    void setShare(double share) { m_share = share; }
    // Chunks damaged so far.
    int damaged() const { return m_damaged; }

private:
    double m_share;
    std::mt19937 m_random;
    int m_damaged = 0;
};
