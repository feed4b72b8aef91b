#pragma once

#include "host/views/CheckStatus.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class WrappingText;

// One check of the health window: its status symbol, label and detail, the guidance below
// them, and the buttons that help, shown only while the status asks the user to act.
class HealthCheckRow final : public QWidget {
    Q_OBJECT
public:
    explicit HealthCheckRow(const QString& label, QWidget* parent = nullptr);

    const CheckStatus& status() const { return status_; }
    void setStatus(CheckStatus status);

    // A button below the row; `shownWhen`, when given, must also hold for it to show.
    QPushButton* addButton(const QString& text, std::function<void()> action, std::function<bool()> shownWhen = {});

private:
    struct Button {
        QPushButton* button;
        std::function<bool()> shownWhen;
    };

    void updateButtons();

    CheckStatus status_ = CheckStatus::pass();
    QLabel* symbol_;
    QProgressBar* progress_;
    QLabel* detail_;
    WrappingText* guidance_;
    QWidget* buttonBar_;
    QHBoxLayout* buttonLayout_;
    std::vector<Button> buttons_;
};

}  // namespace corvane
