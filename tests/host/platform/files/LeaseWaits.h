#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <sys/sysmacros.h>
#include <sys/types.h>

#include <cstdio>

namespace corvane::host_test {

// Whether an open of the file (`device`, `inode`) waits for a lease on it: /proc/locks lists the
// lease ("N: LEASE ... major:minor:inode ...", the device's numbers in hex) and, below it, each
// open that waits for it ("N: -> LEASE ..."). The device counts: tests that run beside this one
// hold leases on files of their own file systems, whose inode numbers may be the same.
inline bool anOpenWaitsForALeaseOn(dev_t device, ino_t inode) {
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return false;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(device), ::minor(device),
                  static_cast<unsigned long long>(inode));
    QByteArray lease;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields[1] == "LEASE" && fields[5] == file) lease = fields[0];
        if (!lease.isEmpty() && fields.size() > 2 && fields[0] == lease && fields[1] == "->") return true;
    }
    return false;
}

}  // namespace corvane::host_test
