/*
 * Draws one health check as a line with a symbol or busy indicator, name and detail, and indented
 * guidance and buttons below it. The constructor creates the fixed parts once; afterwards
 * setStatus() fills, colours, shows or hides them, so nothing of the previous status remains.
 * Whether a button shows depends on both the status and the button's own condition, which
 * updateButtons() works out whenever a status is set or a button is added.
 */
#include "host/views/HealthCheckRow.h"

#include "host/views/SectionDivider.h"
#include "host/views/WindowStyle.h"
#include "host/views/WindowSymbols.h"
#include "host/views/WrappingText.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace corvane {

namespace {

using Kind = CheckStatus::Kind;

struct Look {
    WindowSymbols::Symbol symbol;
    QColor color;
};

// A passed check and one still checking share the green checkmark, but setStatus() does not ask
// for a look while checking, so the mark appears only for a pass.
Look lookOf(Kind kind) {
    switch (kind) {
        case Kind::fail: return {WindowSymbols::Symbol::xmarkCircle, WindowStyle::red};
        case Kind::warning: return {WindowSymbols::Symbol::warningTriangle, WindowStyle::orange};
        case Kind::info: return {WindowSymbols::Symbol::infoCircle, WindowStyle::blue};
        case Kind::pass:
        case Kind::checking: break;
    }
    return {WindowSymbols::Symbol::checkmarkCircle, WindowStyle::green};
}

}  // namespace

HealthCheckRow::HealthCheckRow(const QString& label, QWidget* parent)
    : QWidget(parent),
      symbol_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      detail_(new QLabel(this)),
      guidance_(new WrappingText(this)),
      buttonBar_(new QWidget(this)),
      buttonLayout_(new QHBoxLayout(buttonBar_)) {
    setObjectName(label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(4);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    symbol_->setObjectName(QStringLiteral("statusSymbol"));
    symbol_->setFixedWidth(WindowSymbols::frameWidth);
    symbol_->setAlignment(Qt::AlignCenter);
    line->addWidget(symbol_);
    progress_->setObjectName(QStringLiteral("checking"));
    // An empty range makes Qt show a busy indicator instead of a percentage, as the length of a
    // check is not known.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(16, 16);
    line->addWidget(progress_);
    auto* name = new QLabel(label, this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(WindowStyle::bodyFont());
    line->addWidget(name);
    line->addStretch();
    detail_->setObjectName(QStringLiteral("detail"));
    // Left to itself, a label guesses its format, and a detail that contains tags would be laid
    // out as rich text.
    detail_->setTextFormat(Qt::PlainText);
    detail_->setFont(WindowStyle::bodyFont());
    WindowStyle::setTextColor(*detail_, WindowStyle::secondaryText(palette()));
    line->addWidget(detail_);
    layout->addLayout(line);

    guidance_->setObjectName(QStringLiteral("guidance"));
    guidance_->setFont(WindowStyle::calloutFont());
    auto* guidanceLine = new QHBoxLayout;
    guidanceLine->setContentsMargins(SectionDivider::leadingInset, 0, 0, 0);
    guidanceLine->addWidget(guidance_);
    layout->addLayout(guidanceLine);

    buttonLayout_->setContentsMargins(SectionDivider::leadingInset, 0, 0, 4);
    buttonLayout_->setSpacing(8);
    // This stretch stays the last item, which keeps the buttons to the left; addButton() relies on
    // it being there.
    buttonLayout_->addStretch();
    layout->addWidget(buttonBar_);

    // Puts the row in a consistent first state: the busy indicator shows, while the symbol,
    // detail, guidance and empty button bar are hidden.
    setStatus(CheckStatus::checking());
}

// Absent texts are emptied as well as hidden. A failure, for example, has guidance but no detail:
// the detail label disappears and the guidance turns red like its symbol.
void HealthCheckRow::setStatus(CheckStatus status) {
    status_ = std::move(status);
    const bool checking = status_.kind == Kind::checking;
    // The indicator and the symbol take turns in the same place on the line, so exactly one of
    // them is shown.
    progress_->setVisible(checking);
    symbol_->setVisible(!checking);
    if (!checking) {
        const Look look = lookOf(status_.kind);
        symbol_->setPixmap(WindowSymbols::icon(look.symbol, look.color, 16).pixmap(16, 16));
    }
    detail_->setText(QString::fromStdString(status_.detail.value_or(std::string())));
    detail_->setVisible(status_.detail.has_value());
    guidance_->setText(QString::fromStdString(status_.guidance.value_or(std::string())));
    guidance_->setVisible(status_.guidance.has_value());
    if (status_.guidance) {
        // Guidance on an information row is optional advice, so it is drawn in the quieter
        // secondary colour and not in the symbol's blue.
        const QColor color =
            status_.kind == Kind::info ? WindowStyle::secondaryText(palette()) : lookOf(status_.kind).color;
        WindowStyle::setTextColor(*guidance_, color);
    }
    updateButtons();
}

// Without a condition, the button shows whenever the status asks for action. The row's widgets own
// the button; the returned pointer is for further setup.
QPushButton* HealthCheckRow::addButton(const QString& text, std::function<void()> action,
                                       std::function<bool()> shownWhen) {
    // "&" is shown as it is, not read as a keyboard mnemonic.
    auto* button = new QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), buttonBar_);
    // The name keeps the single "&": the button is found as "Reset & Re-request", although its
    // text property holds "&&".
    button->setObjectName(text);
    button->setFont(WindowStyle::calloutFont());
    button->setAutoDefault(false);
    // Inserts before the closing stretch: with the stretch alone the count is 1 and the first
    // button gets index 0, the next gets 1, so buttons keep the order in which they were added.
    buttonLayout_->insertWidget(buttonLayout_->count() - 1, button);
    connect(button, &QPushButton::clicked, this, std::move(action));
    buttons_.push_back({button, std::move(shownWhen)});
    // Applies the present status to the new button at once; on a row still checking it stays
    // hidden.
    updateButtons();
    return button;
}

void HealthCheckRow::updateButtons() {
    bool any = false;
    for (const Button& entry : buttons_) {
        // Conditions are asked only when the status is a failure or a warning; for a pass,
        // information or a running check the buttons are hidden without asking.
        const bool shown = status_.needsAction() && (!entry.shownWhen || entry.shownWhen());
        entry.button->setVisible(shown);
        any = any || shown;
    }
    // Hides the bar too when no button is left, so that its margins take no space under the row.
    buttonBar_->setVisible(any);
}

}  // namespace corvane
