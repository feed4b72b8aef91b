#pragma once

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace corvane::host_test {

inline bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A folder on the file system asked for; empty with the reason when it cannot be had. Root
// mounts tmpfs itself; another user takes a folder of /dev/shm. The ext4 images are mounted
// through fuse2fs, or by root on a loop device: the one with 256-byte inodes on a loop device
// where it can, the one with whole-second stamps through fuse2fs where it can. (fuse2fs has no
// exchanging rename, so those runs take the host's way for file systems without one.) `tiny` is
// a file system of a megabyte or two, for a disk that fills up.
class ScratchFileSystem {
public:
    enum class Kind { tmpfs, ext4, ext4SmallInodes, tiny };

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
            const QString size = kind == Kind::tiny ? "1m" : "128m";
            if (runTool("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", mountPoint})) {
                unmount_.emplace("umount", QStringList{mountPoint});
                mounted_ = mountPoint;
            } else {
                why_ = "tmpfs could not be mounted";
            }
        } else {
            mountImage(kind, mountPoint, asRoot);
        }
    }
    ~ScratchFileSystem() {
        if (unmount_) runTool(unmount_->first, unmount_->second);
    }
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    const QString& path() const { return mounted_; }
    const QString& whyNot() const { return why_; }
    // fuse2fs renames by unlinking and linking: the target's name is missing for a moment.
    bool renamesInSteps() const { return throughFuse_; }

private:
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

    void mountImage(Kind kind, const QString& mountPoint, bool asRoot) {
        const QString image = root_.filePath("image");
        QFile file(image);
        const qint64 size = kind == Kind::tiny ? 2LL * 1024 * 1024 : 256LL * 1024 * 1024;
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            why_ = "no room for an image";
            return;
        }
        file.close();
        const QString inodeSize = kind == Kind::ext4SmallInodes ? "128" : "256";
        const QString owner = QString("root_owner=%1:%2").arg(::geteuid()).arg(::getegid());
        // No blocks kept for root: fuse2fs refuses even a removal to others once only those are left.
        if (!runTool("mkfs.ext4", {"-q", "-F", "-I", inodeSize, "-m", "0", "-E", owner, image})) {
            why_ = "mkfs.ext4 failed";
            return;
        }
        // The image with whole-second stamps goes through fuse2fs wherever it can, so that every
        // run also takes the host's way for file systems without the exchanging rename.
        const bool fuseFirst = kind == Kind::ext4SmallInodes || !asRoot;
        if ((fuseFirst && mountThroughFuse(image, mountPoint)) || (asRoot && mountOnLoopDevice(image, mountPoint)) ||
            (!fuseFirst && mountThroughFuse(image, mountPoint))) {
            mounted_ = mountPoint;
            return;
        }
        why_ = asRoot ? "the image could be mounted neither on a loop device nor through fuse2fs"
                      : "the image could not be mounted through fuse2fs (is /dev/fuse open to users?)";
    }

    bool mountOnLoopDevice(const QString& image, const QString& mountPoint) {
        if (!runTool("mount", {"-o", "loop", image, mountPoint})) return false;
        unmount_.emplace("umount", QStringList{mountPoint});
        return true;
    }

    bool mountThroughFuse(const QString& image, const QString& mountPoint) {
        if (!runTool("fuse2fs", {image, mountPoint})) return false;
        unmount_.emplace("fusermount3", QStringList{"-u", "-z", mountPoint});
        throughFuse_ = true;
        return true;
    }

    QTemporaryDir root_;
    std::optional<QTemporaryDir> shared_;
    QString mounted_;
    QString why_;
    std::optional<std::pair<QString, QStringList>> unmount_;
    bool throughFuse_ = false;
};

}  // namespace corvane::host_test
