// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/model/ProductInfo.h"

#include "host/app/SelectionProbe.h"

#include "host/app/SelectionProbeReport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcSelectionProbe, "corvane.SelectionProbe")

QString applicationId() {
    return QString::fromUtf8(ProductInfo::bundleIdentifier.data(),
                             static_cast<qsizetype>(ProductInfo::bundleIdentifier.size()));
}

}  // namespace

SelectionProbe::SelectionProbe(Probing probe, FrontApplication frontApplication, QString reportPath, QObject* parent)
    : QObject(parent),
      probe_(std::move(probe)),
      frontApplication_(std::move(frontApplication)),
      reportPath_(std::move(reportPath)) {}

QString SelectionProbe::signalName() { return applicationId() + QStringLiteral(".probeSelection"); }

bool SelectionProbe::arm(QDBusConnection bus) {
    return bus.connect(QString(), QString(), applicationId(), QStringLiteral("probeSelection"), this,
                       SLOT(probeRequested()));
}

void SelectionProbe::probeRequested() { run(); }

QCoro::Task<> SelectionProbe::run() {
    QPointer<SelectionProbe> self(this);
    QCoro::Task<SelectionProbeResult> probing = probe_();
    const SelectionProbeResult result = co_await std::move(probing);
    if (!self) co_return;
    const SelectionProbeReport report = SelectionProbeReport::from(result, frontApplication_());
    if (const auto written = replaceFile(reportPath_, report.toJson()); written) {
        qCInfo(lcSelectionProbe).noquote() << report.logLine();
    } else {
        qCCritical(lcSelectionProbe).noquote() << QStringLiteral("probe write failed: %1").arg(written.error());
    }
    Q_EMIT finished();
}

std::expected<void, QString> SelectionProbe::replaceFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    // Created exclusively under a fresh name, so nothing else can be there first.
    QTemporaryFile file(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open()) return std::unexpected(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) return std::unexpected(file.errorString());
    // rename(2) replaces whatever the path names (a link included) without following it.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    file.setAutoRemove(false);
    return {};
}

}  // namespace corvane
