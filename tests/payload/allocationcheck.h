#ifndef ALLOCATIONCHECK_H
#define ALLOCATIONCHECK_H

#include "memmanage.h"

#include <QTest>

// Leak check for the payload allocator: start() in init(), verify() in cleanup().
class AllocationCheck
{
public:
    void start()
    {
        m_bytes = memory_bytes_in_use();
        m_blocks = memory_blocks_in_use();
    }

    void verify() const
    {
        QCOMPARE(memory_bytes_in_use(), m_bytes);
        QCOMPARE(memory_blocks_in_use(), m_blocks);
    }

private:
    int m_bytes = 0;
    int m_blocks = 0;
};

#endif
