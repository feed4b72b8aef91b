/*
 * Lets the user add, replace and delete named secrets in the store, and lists the stored names. An
 * edit in either field runs inputChanged, which refreshes the YAML hint and the Add button. After
 * a successful save or a delete, reloadNames reads the names from the store again and rebuilds the
 * whole list, so the list is never patched by hand. The constructor has to create the form, the
 * list and the bar before its two closing calls, which use them.
 */
#include "host/views/SecretsManagerView.h"

#include "host/external/SecretsStore.h"
#include "host/views/HealthSection.h"
#include "host/views/SectionDivider.h"
#include "host/views/WindowBottomBar.h"
#include "host/views/WindowStyle.h"
#include "host/views/WindowSymbols.h"
#include "host/views/WrappingText.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace corvane {

namespace {

constexpr int formWidth = 220;
constexpr int listHeight = 320;

// Shared by the name rows and the empty state, so their symbols line up. The 8 pixels of spacing
// are part of SectionDivider's inset of 26; changing them alone would put the dividers out of line
// with the names.
QHBoxLayout* symbolRowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);
    return layout;
}

}  // namespace

// The store is kept by reference and must outlive the view.
SecretsManagerView::SecretsManagerView(SecretsStore& store, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), store_(store) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* sections = new QHBoxLayout;
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(20);
    layout->addLayout(sections, 1);

    auto* addSection = new HealthSection(QStringLiteral("Add Secret"), this);
    addSection->setFixedWidth(formWidth);
    addSection->addRow(buildForm());
    sections->addWidget(addSection, 0, Qt::AlignTop);

    auto* storedSection = new HealthSection(QStringLiteral("Stored Secrets"), this);
    auto* storedList = new QWidget(storedSection);
    // The list has a widget and layout of its own, so reloadNames can empty it without touching
    // the section around it.
    stored_ = new QVBoxLayout(storedList);
    stored_->setContentsMargins(0, 0, 0, 0);
    storedSection->addRow(storedList);
    sections->addWidget(storedSection, 1);

    auto* bar = new WindowBottomBar(std::move(onClose), this);
    add_ = bar->addButton(QStringLiteral("Add"));
    add_->setObjectName(QStringLiteral("addButton"));
    connect(add_, &QPushButton::clicked, this, &SecretsManagerView::addSecret);
    layout->addWidget(bar);

    // No textChanged signal has come yet, so this call sets the first hint, "YAML: $secret{name}",
    // and disables Add.
    inputChanged();
    reloadNames();
}

bool SecretsManagerView::isValidName(const QString& name) {
    // Matched against the whole text: "$" alone would also accept a name ending in a line
    // break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_.\\-]+")));
    // "github_token" and "a.b-1" match; "my token" does not, nor does an empty name, since the "+"
    // asks for at least one character.
    return pattern.match(name).hasMatch();
}

// The value has no rule beyond not being empty: a single blank counts as filled in.
bool SecretsManagerView::isValidInput() const {
    return !nameField_->text().isEmpty() && !valueField_->text().isEmpty() && isValidName(nameField_->text());
}

// Sets the two fields, error_ and hint_, which the other methods use without a null check, so it
// must run before them.
QWidget* SecretsManagerView::buildForm() {
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);

    nameField_ = new QLineEdit(form);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->setPlaceholderText(QStringLiteral("Name (e.g. github_token)"));
    nameField_->setFont(WindowStyle::monospacedFont());
    layout->addWidget(nameField_);

    valueField_ = new QLineEdit(form);
    valueField_->setObjectName(QStringLiteral("valueField"));
    valueField_->setPlaceholderText(QStringLiteral("Value"));
    valueField_->setFont(WindowStyle::bodyFont());
    valueField_->setEchoMode(QLineEdit::Password);
    layout->addWidget(valueField_);

    error_ = new WrappingText(form);
    error_->setObjectName(QStringLiteral("errorMessage"));
    error_->setFont(WindowStyle::calloutFont());
    WindowStyle::setTextColor(*error_, WindowStyle::red);
    // While hidden, the message takes no room in the form.
    error_->hide();
    layout->addWidget(error_);

    hint_ = new WrappingText(form);
    hint_->setObjectName(QStringLiteral("referenceHint"));
    hint_->setFont(WindowStyle::calloutFont());
    WindowStyle::setTextColor(*hint_, WindowStyle::secondaryText(palette()));
    layout->addWidget(hint_);

    connect(nameField_, &QLineEdit::textChanged, this, &SecretsManagerView::inputChanged);
    connect(valueField_, &QLineEdit::textChanged, this, &SecretsManagerView::inputChanged);
    return form;
}

// Typing "api_key" gives "YAML: $secret{api_key}". An invalid name still appears in the hint as
// typed; only the button reacts to it.
void SecretsManagerView::inputChanged() {
    const QString name = nameField_->text();
    hint_->setText(QStringLiteral("YAML: $secret{%1}").arg(name.isEmpty() ? QStringLiteral("name") : name));
    // add_ is null until the constructor has made the bar, which happens after the fields are
    // connected.
    if (add_) add_->setEnabled(isValidInput());
}

void SecretsManagerView::addSecret() {
    // The method is public, so it checks the input itself and doesn't rely on the disabled button.
    if (!isValidInput()) return;
    if (!store_.saveSecret(nameField_->text().toStdString(), valueField_->text().toStdString())) {
        showError(QStringLiteral("Failed to save secret to the keyring."));
        return;
    }
    // Clearing a field emits textChanged, so inputChanged resets the hint and disables Add without
    // a call here.
    nameField_->clear();
    valueField_->clear();
    // Removes the message that an earlier failed attempt may have left.
    showError(std::nullopt);
    reloadNames();
}

// The name may refer into secretNames_, which reloadNames replaces, so it must not be used after
// that call.
void SecretsManagerView::deleteSecret(const std::string& name) {
    store_.deleteSecret(name);
    reloadNames();
}

// No message hides the label. The message is also kept for errorMessage().
void SecretsManagerView::showError(std::optional<QString> message) {
    errorMessage_ = std::move(message);
    error_->setText(errorMessage_.value_or(QString()));
    error_->setVisible(errorMessage_.has_value());
}

void SecretsManagerView::reloadNames() {
    secretNames_ = store_.listStoredSecretNames();
    QWidget* stored = stored_->parentWidget();
    // The list may go while one of its delete buttons is still handling its click.
    while (QLayoutItem* item = stored_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The old widget lives on until the event loop deletes it; hiding it keeps it from
            // showing along with the new list.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, and deleting that does not delete its widget.
        delete item;
    }
    if (secretNames_.empty()) {
        stored_->addWidget(emptyState(stored));
        return;
    }
    // Made without a parent; the scroll area takes ownership of it below.
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (const std::string& name : secretNames_) {
        // A divider goes before each row but the first, so three names get two dividers.
        if (rowsLayout->count() > 0) rowsLayout->addWidget(new SectionDivider(rows));
        rowsLayout->addWidget(nameRow(name, rows));
    }
    // With few names, the stretch takes the remaining height and keeps the rows at the top.
    rowsLayout->addStretch();
    QScrollArea* scroll = WindowStyle::verticalScrollArea(rows, stored);
    scroll->setObjectName(QStringLiteral("secretList"));
    scroll->setFixedHeight(listHeight);
    stored_->addWidget(scroll);
}

QWidget* SecretsManagerView::nameRow(const std::string& name, QWidget* parent) {
    const QString shownName = QString::fromStdString(name);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("secretRow"));
    auto* layout = symbolRowLayout(row);
    layout->addWidget(WindowSymbols::label(WindowSymbols::Symbol::key, WindowStyle::orange, row));
    auto* nameText = new WrappingText(shownName, row);
    nameText->setObjectName(QStringLiteral("secretName"));
    nameText->setFont(WindowStyle::monospacedFont());
    layout->addWidget(nameText, 1);
    auto* trash = new QToolButton(row);
    trash->setObjectName(QStringLiteral("deleteButton"));
    trash->setAutoRaise(true);
    trash->setIcon(WindowSymbols::icon(WindowSymbols::Symbol::trash, WindowStyle::red, 14));
    // The button shows only an icon, so this gives screen readers its purpose and the secret it
    // belongs to.
    trash->setAccessibleName(QStringLiteral("Delete %1").arg(shownName));
    // Reachable with the Tab key, while a mouse click leaves the focus where it was.
    trash->setFocusPolicy(Qt::TabFocus);
    // The name is captured by copy, because the vector it came from is replaced while the click is
    // being handled.
    connect(trash, &QToolButton::clicked, this, [this, name] { deleteSecret(name); });
    layout->addWidget(trash, 0, Qt::AlignTop);
    return row;
}

QWidget* SecretsManagerView::emptyState(QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("emptyState"));
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = symbolRowLayout(area);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    const QColor secondary = WindowStyle::secondaryText(palette());
    layout->addWidget(WindowSymbols::label(WindowSymbols::Symbol::key, secondary, area));
    auto* text = new QLabel(QStringLiteral("No secrets stored"), area);
    text->setTextFormat(Qt::PlainText);
    text->setFont(WindowStyle::bodyFont());
    WindowStyle::setTextColor(*text, secondary);
    layout->addWidget(text);
    return area;
}

}  // namespace corvane
