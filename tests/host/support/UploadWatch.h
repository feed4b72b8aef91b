#pragma once

// Waiting for Qt's report that a request's body has gone out. Qt reports the progress of a
// request on its own time, possibly after the server already has the request: a test that moves
// a simulated clock against a time-out counted from the last progress waits for that report,
// never for a stretch of time.

#include "tests/host/support/EventLoop.h"

#include <QtCore/QObject>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace corvane::host_test {

class UploadWatch {
public:
    // Watches the request started last through `network`; make it before the event loop runs.
    explicit UploadWatch(const QNetworkAccessManager& network) {
        const auto replies = network.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
        if (replies.isEmpty()) return;
        watching_ = true;
        QObject::connect(replies.back(), &QNetworkReply::uploadProgress, &context_,
                         [this](qint64 sent, qint64 total) { sent_ = total > 0 && sent == total; });
    }

    // Runs the event loop until Qt has reported the whole body sent; false when it never does.
    bool waitUntilSent() {
        return watching_ && waitUntil([this] { return sent_; });
    }

private:
    QObject context_;
    bool watching_ = false;
    bool sent_ = false;
};

}  // namespace corvane::host_test
