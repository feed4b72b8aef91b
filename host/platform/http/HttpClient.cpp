#include "host/platform/http/HttpClient.h"

namespace corvane {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

}  // namespace corvane
