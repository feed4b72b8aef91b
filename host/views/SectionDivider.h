#pragma once

#include <QtWidgets/QWidget>

namespace corvane {

// The thin line between two rows of a section box. It begins 26 pixels in, where a row's
// label begins after its 18-pixel symbol and 8 pixels of spacing.
class SectionDivider final : public QWidget {
    Q_OBJECT
public:
    static constexpr int leadingInset = 26;

    explicit SectionDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
