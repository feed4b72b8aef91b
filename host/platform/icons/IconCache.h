#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// Icons drawn from image files, kept on disk between starts: one small file per image file
// and size under `folder`, found again while the image file has the same size and
// modification time and the same Qt draws it. Reading one back costs a file read instead of
// decoding, scaling and encoding the image again (and, for SVG, loading Qt's SVG library).
// A damaged or missing entry is drawn again; nothing is synced, as nothing here is lost. The
// folder and its entries are private (0700 / 0600); a symbolic link at the folder or at an entry
// is refused (logged), never followed.
class IconCache {
public:
    explicit IconCache(QString folder) : folder_(std::move(folder)) {}

    // What `draw()` makes of `file` at `size` pixels (base64 of a PNG image): the one kept for
    // the file as it is now, else `draw()`'s, which is kept when there is one.
    std::optional<std::string> icon(const QString& file, int size,
                                    const std::function<std::optional<std::string>()>& draw);

private:
    QString folder_;
};

}  // namespace corvane
