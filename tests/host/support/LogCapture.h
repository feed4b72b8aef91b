#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <vector>

namespace corvane::host_test {

// Captures the log lines written while it exists (every category, debug level included),
// for tests where a log line is part of the behaviour. Lines still go nowhere else.
class LogCapture {
public:
    struct Line {
        QtMsgType type;
        QString category;  // without the "corvane." prefix
        QString message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    // The messages of one category, in order.
    std::vector<QString> messages(const QString& category) const;
    // Whether any captured line of any category contains `text`.
    bool contains(const QString& text) const;
    void clear();
};

}  // namespace corvane::host_test
