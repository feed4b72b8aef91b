#pragma once

#include <QtWidgets/QWidget>

namespace corvane {

// Plain text that wraps onto as many lines as it needs inside the width it is given: at word
// boundaries where it can, anywhere inside a word that is too long for a line (a long secret
// name, a path), and after every line feed. Its height follows its width, so it is never cut
// off. The text is never read as markup.
class WrappingText final : public QWidget {
    Q_OBJECT
public:
    explicit WrappingText(QWidget* parent = nullptr);
    explicit WrappingText(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // Lines are left-aligned unless set otherwise (Qt::AlignHCenter centres them).
    void setAlignment(Qt::Alignment alignment);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace corvane
