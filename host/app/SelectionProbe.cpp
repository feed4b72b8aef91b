// The core's headers use names that Qt defines as macros ("emit", "slots"): include them first.
#include "core/model/ProductInfo.h"

#include "host/app/SelectionProbe.h"

#include "host/app/SelectionProbeReport.h"
#include "host/platform/files/PrivateFolder.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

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
    // The folder (/tmp, shared between users) is taken as it is; the report is written to a new
    // file created exclusively under a fresh name, which replaces what stands at the path
    // without following it.
    const QFileInfo target(path);
    auto folder = PrivateFolder::open(target.absolutePath(), {}, PrivateFolder::Missing::fail);
    if (!folder) return std::unexpected(QString::fromStdString(folder.error().describe()));
    if (auto written = folder->writeAtomically(
            target.fileName(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        !written) {
        return std::unexpected(QString::fromStdString(written.error().describe()));
    }
    return {};
}

}  // namespace corvane
