// Git discovery runs five git commands in the project folder and turns their output into
// items with prompts; on a busy repository that should cost little more than running the
// five commands themselves. The repository: 50 branches, 1000 commits, 200 changed files and
// 5 stashes.

#include "bench/support/Ratio.h"
#include "host/discovery/GitProvider.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <stdexcept>

namespace {

// The numbers depend on each other: every branch starts 7 commits further back than the one
// before, so branches * 7 must stay below commits (50 * 7 = 350 leaves commit 650 as the oldest
// start).
constexpr int commits = 1000;
constexpr int branches = 50;
constexpr int trackedFiles = 200;
constexpr int stashes = 5;

// Runs one git command to its end and returns its standard output. The identity goes in front of
// the subcommand because commits and stashes need one, and the machine may have none configured.
QByteArray git(const QString& folder, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Ada"), QStringLiteral("-c"),
                              QStringLiteral("user.email=ada@example.test")} +
                      arguments);
    process.write(input);
    // Ends git's standard input; fast-import reads its stream until then.
    process.closeWriteChannel();
    // Also false when git could not be started; the limit is ten minutes, in milliseconds.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        throw std::runtime_error("git " + arguments.join(u' ').toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
    }
    return process.readAllStandardOutput();
}

// Replaces the whole file. The parent folder must exist already, since QFile makes none.
void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(contents);
}

// A fast-import stream of the history: each commit changes one of the tracked files, and the
// branches start at commits spread over the history.
QByteArray history() {
    QByteArray stream;
    auto data = [&stream](const QByteArray& text) {
        // The length counts the bytes of the text alone; the newline after it is an optional
        // separator in the fast-import format.
        stream += "data " + QByteArray::number(text.size()) + "\n" + text + "\n";
    };
    for (int index = 1; index <= commits; ++index) {
        stream += "commit refs/heads/main\nmark :" + QByteArray::number(index) + "\n";
        // Commits lie 60 seconds apart, so sorting branches by committer date has a definite
        // order.
        stream += "committer Ada <ada@example.test> " + QByteArray::number(1700000000 + index * 60) + " +0000\n";
        data("Change number " + QByteArray::number(index) + " | of the history");
        // The first commit has no parent; each later one names the mark before it.
        if (index > 1) stream += "from :" + QByteArray::number(index - 1) + "\n";
        // With 1000 commits over 200 files, each file is written five times: file1 by commits 1,
        // 201, 401, 601 and 801.
        stream += "M 100644 inline src/file" + QByteArray::number(index % trackedFiles) + ".txt\n";
        data("line " + QByteArray::number(index) + "\n");
    }
    for (int index = 1; index <= branches; ++index) {
        // Branch b1 starts at commit 993, b50 at commit 650.
        stream += "reset refs/heads/feature/b" + QByteArray::number(index) +
                  "\nfrom :" + QByteArray::number(commits - index * 7) + "\n\n";
    }
    return stream;
}

// Builds the repository on the first call and returns the same path afterwards. The folder is a
// static of its own, so it outlives the call and is removed when the program ends.
const QString& repository() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString root = folder.path();
        git(root, {"init", "-q", "-b", "main"});
        git(root, {"fast-import", "--quiet"}, history());
        // fast-import fills only objects and refs. This checkout writes the working files, without
        // which src would not exist for writeFile.
        git(root, {"checkout", "-q", "-f", "main"});
        // Stashes come before the other changes, which a stash would otherwise sweep up. Each push
        // puts file0 back as committed, so the next write is a change again.
        for (int index = 0; index < stashes; ++index) {
            writeFile(root + "/src/file0.txt", "stashed " + QByteArray::number(index) + "\n");
            git(root, {"stash", "push", "-q", "-m", "work in progress " + QString::number(index)});
        }
        for (int index = 0; index < trackedFiles; ++index) {
            const QString file = QStringLiteral("src/file%1.txt").arg(index);
            // Gives 200 status entries: 150 modified, 20 staged and 30 untracked. The untracked
            // files lie in the root, as git status would fold a wholly untracked folder into one
            // entry.
            if (index < 150) {
                writeFile(root + "/" + file, "changed\n");
            } else if (index < 170) {
                writeFile(root + "/" + file, "staged\n");
                git(root, {"add", file});
            } else {
                writeFile(root + QStringLiteral("/untracked%1.txt").arg(index), "new\n");
            }
        }
        return root;
    }();
    return path;
}

void git_discover(benchmark::State& state) {
    corvane::GitProvider provider;
    corvane::ProviderConfig config;
    config.type = "git";
    config.projectDir = repository().toStdString();
    for (auto _ : state) {
        auto page = provider.discover(config);
        // Keeps a failed or nearly empty discovery from being timed as a fast one.
        if (page.items.size() < 20) {
            state.SkipWithError("the repository was not read");
            break;
        }
        benchmark::DoNotOptimize(page);
    }
}

// The provider's five commands, started the same way and read to their end, nothing more.
void git_commands(benchmark::State& state) {
    const QList<QStringList> commands = {
        {"rev-parse", "--abbrev-ref", "HEAD"},
        {"branch", "--sort=-committerdate", "--format=%(refname:short)|%(committerdate:relative)|%(subject)"},
        {"status", "--porcelain"},
        {"log", "--format=%h%x00%s%x00%an%x00%cr", "-10"},
        {"stash", "list", "--format=%gd|%gs"},
    };
    for (auto _ : state) {
        qsizetype bytes = 0;
        for (const QStringList& arguments : commands) {
            QProcess process;
            process.setWorkingDirectory(repository());
            process.start(QStringLiteral("/usr/bin/env"), QStringList{QStringLiteral("git")} + arguments);
            process.waitForFinished(10000);
            // Reading the output and handing its size to DoNotOptimize makes the baseline pay for
            // collecting it too.
            bytes += process.readAllStandardOutput().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// MinTime(2) becomes part of the run's name, "/min_time:2.000", which main uses to find both runs;
// change them together.
BENCHMARK(git_commands)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(git_discover)->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    // Built before any timing: git_commands runs first and asks for the path inside its timed
    // loop.
    repository();
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"git_discover_vs_git_commands", "git_discover/min_time:2.000", "git_commands/min_time:2.000", 1.1}});
}
