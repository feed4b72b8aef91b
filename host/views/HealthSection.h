#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace corvane {

// A titled group of rows: the title in small upper-case letters above a rounded box with a
// hairline border. Rows added one after another are separated by a SectionDivider.
class HealthSection final : public QWidget {
    Q_OBJECT
public:
    explicit HealthSection(const QString& title, QWidget* parent = nullptr);

    // Adds a row at the end of the box (the box takes ownership).
    void addRow(QWidget* row);
    int rowCount() const { return rowCount_; }

private:
    QWidget* box_;
    QVBoxLayout* rows_;
    int rowCount_ = 0;
};

}  // namespace corvane
