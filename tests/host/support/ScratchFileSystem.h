#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

namespace corvane::host_test {

// A folder on the file system asked for, for a test to write in; empty with the reason when it
// cannot be had. What it mounts is checked to be the file system asked for before the folder is
// given out, and goes when the object does. Root mounts tmpfs itself; another user takes a
// folder of /dev/shm. The images are small files of a fixed size in a temporary folder. System
// tools are looked for in the PATH first, then where Debian puts them (/usr/sbin, /sbin), which
// a user's PATH lacks.
//
// - `ext4` and `ext4SmallInodes` (whose stamps count whole seconds): an ext4 image, the first on a
//   loop device where root can, the second through fuse2fs where it can. fuse2fs has no
//   exchanging rename, so those runs take the host's way for file systems without one.
// - `fuse2fs`: an ext4 image through fuse2fs, for root and other users alike: a FUSE file system
//   served by libfuse's path-based API, where each name of a hard link is a kernel inode of its own.
// - `fat`: a FAT image through fusefat, or on a loop device as root: no modes to change, no hard
//   links, no exchanging or non-replacing rename.
// - `tiny`: a file system of a megabyte, for a disk that fills up.
class ScratchFileSystem {
public:
    enum class Kind { tmpfs, ext4, ext4SmallInodes, fuse2fs, fat, tiny };

    explicit ScratchFileSystem(Kind kind) {
        if (!root_.isValid()) {
            why_ = "no temporary folder";
            return;
        }
        const QString mountPoint = root_.filePath("mount");
        QDir().mkpath(mountPoint);
        const bool asRoot = ::geteuid() == 0;
        if (kind == Kind::tmpfs && !asRoot) {
            takeSharedMemoryFolder();
        } else if (kind == Kind::tmpfs || (kind == Kind::tiny && asRoot)) {
            const qint64 size = kind == Kind::tiny ? tinySize : 128LL * 1024 * 1024;
            QStringList failures;
            if (!mountAsRoot({"-t", "tmpfs", "-o", QString("size=%1").arg(size), "tmpfs", mountPoint}, TMPFS_MAGIC,
                             size, failures)) {
                why_ = "tmpfs could not be mounted: " + failures.join("; ");
            }
        } else if (kind == Kind::fat) {
            mountFatImage(mountPoint, asRoot);
        } else {
            mountExt4Image(kind, mountPoint, asRoot);
        }
    }
    ~ScratchFileSystem() {
        if (unmount_) runTool(unmount_->first, unmount_->second);
    }
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    const QString& path() const { return mounted_; }
    const QString& whyNot() const { return why_; }
    // The most the file system holds, which is the most a test may write to fill it: 0 for a
    // folder of /dev/shm, which is no file system of the test's own.
    qint64 capacity() const { return capacity_; }
    // A FUSE file system renames in steps of its own and without the exchanging rename: the host
    // takes the deck's name away for a moment at every edit there.
    bool renamesInSteps() const { return throughFuse_; }

    static const char* name(Kind kind) {
        switch (kind) {
            case Kind::tmpfs: return "tmpfs";
            case Kind::ext4: return "ext4";
            case Kind::ext4SmallInodes: return "ext4SmallInodes";
            case Kind::fuse2fs: return "fuse2fs";
            case Kind::fat: return "fat";
            case Kind::tiny: return "tiny";
        }
        return "";
    }

private:
    using Command = std::pair<QString, QStringList>;

    static constexpr qint64 tinySize = 1024 * 1024;

    // System tools are looked for where Debian puts them too, whatever the PATH.
    static QString tool(const QString& name) {
        const QString found = QStandardPaths::findExecutable(name);
        return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
                               : found;
    }

    // Runs the tool to its end: empty when it succeeded, else what went wrong.
    static QString runTool(const QString& name, const QStringList& arguments) {
        const QString program = tool(name);
        if (program.isEmpty()) return name + " was not found (in the PATH, /usr/sbin or /sbin)";
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return name + " did not finish";
        return process.exitCode() == 0 ? QString()
                                       : QString("%1 failed (exit status %2)").arg(name).arg(process.exitCode());
    }

    void takeSharedMemoryFolder() {
        shared_.emplace("/dev/shm/corvane-XXXXXX");
        struct statfs status {};
        if (!shared_->isValid() || ::statfs(QFile::encodeName(shared_->path()).constData(), &status) != 0 ||
            status.f_type != TMPFS_MAGIC) {
            why_ = "/dev/shm is no tmpfs here, and mounting one needs root";
            return;
        }
        mounted_ = shared_->path();
    }

    // Takes the mount at `mountPoint` once it is a file system of its own of the kind asked for;
    // otherwise leaves it unused (and unmounts it).
    void mounted(const QString& mountPoint, Command unmount, long magic, qint64 size, const QString& hint = {}) {
        unmount_ = std::move(unmount);
        struct statfs status {};
        struct stat mount {};
        struct stat parent {};
        if (::statfs(QFile::encodeName(mountPoint).constData(), &status) != 0 ||
            static_cast<long>(status.f_type) != magic ||
            ::stat(QFile::encodeName(mountPoint).constData(), &mount) != 0 ||
            ::stat(QFile::encodeName(root_.path()).constData(), &parent) != 0 || mount.st_dev == parent.st_dev) {
            why_ = "the file system asked for is not mounted there" + hint;
            return;
        }
        mounted_ = mountPoint;
        capacity_ = size;
    }

    std::optional<QString> image(qint64 size) {
        const QString path = root_.filePath("image");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) return std::nullopt;
        return path;
    }

    void mountExt4Image(Kind kind, const QString& mountPoint, bool asRoot) {
        const qint64 size = kind == Kind::tiny ? tinySize : 256LL * 1024 * 1024;
        const auto made = image(size);
        if (!made) {
            why_ = "no room for an image";
            return;
        }
        const QString inodeSize = kind == Kind::ext4SmallInodes ? "128" : "256";
        const QString owner = QString("root_owner=%1:%2").arg(::geteuid()).arg(::getegid());
        // No blocks kept for root: fuse2fs refuses even a removal to others once only those are left.
        why_ = runTool("mkfs.ext4", {"-q", "-F", "-I", inodeSize, "-m", "0", "-E", owner, *made});
        if (!why_.isEmpty()) return;
        // The image with whole-second stamps goes through fuse2fs wherever it can, so that every
        // run also takes the host's way for file systems without the exchanging rename.
        const bool fuseOnly = kind == Kind::fuse2fs;
        const bool fuseFirst = fuseOnly || kind == Kind::ext4SmallInodes || !asRoot;
        QStringList failures;
        if (fuseFirst && mountThroughFuse("fuse2fs", {*made, mountPoint}, mountPoint, size, failures)) return;
        if (!fuseOnly && asRoot && mountAsRoot({"-o", "loop", *made, mountPoint}, EXT4_SUPER_MAGIC, size, failures))
            return;
        if (!fuseFirst && mountThroughFuse("fuse2fs", {*made, mountPoint}, mountPoint, size, failures)) return;
        why_ = "the image could not be mounted: " + failures.join("; ");
    }

    void mountFatImage(const QString& mountPoint, bool asRoot) {
        const qint64 size = 64LL * 1024 * 1024;
        const auto made = image(size);
        if (!made) {
            why_ = "no room for an image";
            return;
        }
        why_ = runTool("mkfs.vfat", {"-F", "32", *made});
        if (!why_.isEmpty()) return;
        QStringList failures;
        if (mountThroughFuse("fusefat", {"-s", "-o", "rw+", *made, mountPoint}, mountPoint, size, failures)) return;
        if (asRoot && mountAsRoot({"-t", "vfat", "-o", "loop", *made, mountPoint}, MSDOS_SUPER_MAGIC, size, failures))
            return;
        why_ = "the image could not be mounted: " + failures.join("; ");
    }

    // Whether root's mount ran to success (its last argument the mount point); what it mounted
    // is then checked. Otherwise notes why not.
    bool mountAsRoot(const QStringList& arguments, long magic, qint64 size, QStringList& failures) {
        const QString failed = runTool("mount", arguments);
        if (!failed.isEmpty()) {
            failures << failed;
            return false;
        }
        mounted(arguments.last(), {"umount", {arguments.last()}}, magic, size);
        return true;
    }

    // Whether the server ran to success; what it mounted is then checked. Otherwise notes why not.
    bool mountThroughFuse(const QString& server, const QStringList& arguments, const QString& mountPoint, qint64 size,
                          QStringList& failures) {
        const QString failed = runTool(server, arguments);
        if (!failed.isEmpty()) {
            failures << failed;
            return false;
        }
        throughFuse_ = true;
        // A FUSE server may end with success when it could not mount: it does when it may not open
        // /dev/fuse, which libfuse opens before it would turn to the setuid fusermount3.
        const QString hint =
            ::access("/dev/fuse", R_OK | W_OK) == 0 ? QString() : " (" + server + " may not open /dev/fuse here)";
        mounted(mountPoint, {"fusermount3", {"-u", "-z", mountPoint}}, FUSE_SUPER_MAGIC, size, hint);
        return true;
    }

    QTemporaryDir root_;
    std::optional<QTemporaryDir> shared_;
    QString mounted_;
    QString why_;
    std::optional<Command> unmount_;
    qint64 capacity_ = 0;
    bool throughFuse_ = false;
};

}  // namespace corvane::host_test
