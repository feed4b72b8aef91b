#include "tests/host/platform/audio/SoundCapture.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

namespace corvane::host_test {

namespace {

std::optional<double> statistic(const QString& report, const QString& name) {
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\S+)$").arg(name), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(report);
    bool ok = false;
    const double value = match.hasMatch() ? match.captured(1).toDouble(&ok) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

// sox's statistics of the file after the effects. The header's lengths are not final while the
// output is open; "stat" reports on stderr.
std::optional<QString> soxStatistics(const QString& file, const QStringList& effects) {
    QProcess sox;
    sox.start(QStringLiteral("sox"), QStringList{QStringLiteral("--ignore-length"), file, QStringLiteral("-n")} +
                                         effects + QStringList{QStringLiteral("stat")});
    if (!sox.waitForFinished(10000) || sox.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(sox.readAllStandardError());
}

constexpr const char* alsaConfigPath = "ALSA_CONFIG_PATH";

}  // namespace

SoundCapture::SoundCapture() {
    if (qEnvironmentVariableIsSet(alsaConfigPath)) previousConfigPath_ = qgetenv(alsaConfigPath);
    // ALSA's own file (which loads ~/.asoundrc too), then this home's: ALSA reads its
    // configuration again at the next open when this list is not the one it read last.
    qputenv(alsaConfigPath, "/usr/share/alsa/alsa.conf:" + home_.filePath(QStringLiteral(".asoundrc")).toUtf8());
    // The file plugin writes a WAV header only for some sample formats; "plug" converts to one.
    home_.writeFile(QStringLiteral(".asoundrc"), QStringLiteral(R"(pcm.!default {
  type plug
  slave {
    pcm "captured"
    format S16_LE
  }
}
pcm.captured {
  type file
  slave.pcm "null"
  file "%1"
  format "wav"
}
)")
                                                     .arg(capturedFile())
                                                     .toUtf8());
}

SoundCapture::~SoundCapture() {
    if (previousConfigPath_) qputenv(alsaConfigPath, *previousConfigPath_);
    else qunsetenv(alsaConfigPath);
}

std::optional<SoundCapture::Measure> SoundCapture::measure() const {
    if (!QFile::exists(capturedFile())) return std::nullopt;
    const std::optional<QString> whole = soxStatistics(capturedFile(), {});
    // Every stretch of silence removed, down to a few samples.
    const std::optional<QString> audible = soxStatistics(
        capturedFile(), {QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("5s"), QStringLiteral("0.1%"),
                         QStringLiteral("-1"), QStringLiteral("5s"), QStringLiteral("0.1%")});
    if (!whole || !audible) return std::nullopt;
    const auto seconds = statistic(*whole, QStringLiteral("Length \\(seconds\\)"));
    const auto audibleSeconds = statistic(*audible, QStringLiteral("Length \\(seconds\\)"));
    const auto rms = statistic(*audible, QStringLiteral("RMS\\s+amplitude"));
    if (!seconds || !audibleSeconds || !rms) return std::nullopt;
    return Measure{*seconds, *audibleSeconds, *rms};
}

void SoundCapture::breakOutput() const {
    home_.writeFile(QStringLiteral(".asoundrc"), "pcm.!default {\n  type hw\n  card 31\n}\n");
}

}  // namespace corvane::host_test
