#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <sys/types.h>

namespace corvane::host_test {

// Whether an open of the file `inode` waits for a lease on it: /proc/locks lists the lease
// ("N: LEASE ... dev:inode ...") and, below it, each open that waits for it ("N: -> LEASE ...").
inline bool anOpenWaitsForALeaseOn(ino_t inode) {
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QByteArray fileSuffix = ':' + QByteArray::number(static_cast<qulonglong>(inode));
    QByteArray lease;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "LEASE" && fields[5].endsWith(fileSuffix)) lease = fields[0];
        if (!lease.isEmpty() && fields.size() > 2 && fields[0] == lease && fields[1] == "->") return true;
    }
    return false;
}

}  // namespace corvane::host_test
